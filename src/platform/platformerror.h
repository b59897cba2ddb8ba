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
