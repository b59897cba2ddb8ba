#pragma once
// A desktop service that failed; handlers catch it where they have a failure branch.
#include <QString>
#include <stdexcept>

class PlatformError : public std::runtime_error
{
public:
    // `reason`: a line for the player on why, under the launcher's own message; empty where
    // there is nothing to add.
    explicit PlatformError(const QString &message, const QString &reason = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_reason(reason) {}
    const QString &message() const { return m_message; }
    const QString &reason() const { return m_reason; }

private:
    QString m_message;
    QString m_reason;
};

// Thrown where a handler resumes after the launcher has ended, as when the end step runs while
// a message box is up: the handler stops there, and the guard lets it go without a word.
struct LauncherEnded
{
};
