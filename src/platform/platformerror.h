#pragma once
// A desktop service that failed; handlers catch it where they have a failure branch.
#include <QString>
#include <stdexcept>

class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Thrown where a handler resumes after the launcher has ended, as when the end step runs while
// a message box is up: the handler stops there, and the guard lets it go without a word.
struct LauncherEnded
{
};
