#pragma once
// Starting the outside programs, behind an interface so tests can record the starts.
#include <QString>

class Programs
{
public:
    virtual ~Programs() = default;
    // Starts the program at `path` with no arguments and does not wait for it.
    // Throws PlatformError when it cannot be started.
    virtual void start(const QString &path) = 0;
};

class DetachedPrograms final : public Programs
{
public:
    void start(const QString &path) override;
};
