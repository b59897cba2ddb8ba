#include "platform/platform.h"

#include "platform/platformerror.h"
#include "launch/programs/programs.h"

#include <QPointer>

Platform::Platform(AppInfo info, MessageBoxes &messages, Programs &programs, Exit exit)
    : m_info(std::move(info)), m_messages(messages), m_programs(programs), m_exit(std::move(exit))
{
}

void Platform::message(MessageBoxes::Icon icon, const QString &title, const QString &text)
{
    if (!m_ended)
        m_messages.show(icon, title, text);
    // Nothing runs after the end, not even the rest of the handler that showed the box.
    if (m_ended)
        throw LauncherEnded();
}

void Platform::message(MessageBoxes::Icon icon, const QString &title, const QString &text,
                       const QString &reason)
{
    message(icon, title, reason.isEmpty() ? text : text + QLatin1Char('\n') + reason);
}

void Platform::start(const QString &tail, QObject *context, std::function<void()> running,
                     std::function<void(const QString &reason, Programs::Fault fault)> failed,
                     std::function<void()> settingUp)
{
    if (m_ended)
        return;
    const QPointer<QObject> alive(context);
    m_programs.start(
        m_info.path(tail),
        [this, alive, running = std::move(running)] {
            if (alive && !m_ended)
                guard(running);
        },
        [this, alive, failed = std::move(failed)](const QString &reason, Programs::Fault fault) {
            if (alive && !m_ended)
                guard([&] { failed(reason, fault); });
        },
        [this, alive, settingUp = std::move(settingUp)] {
            if (settingUp && alive && !m_ended)
                guard(settingUp);
        });
}

std::optional<QString> Platform::checkStart(const QString &tail) const
{
    return m_programs.check(m_info.path(tail));
}

void Platform::end(int status)
{
    if (m_ended)
        return;
    m_ended = true;
    m_windows.closeAll();
    m_exit(status);
}

void Platform::guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const PlatformError &error) {
        reportError(error);
    } catch (const LauncherEnded &) {
    } catch (const std::exception &error) {
        reportError(PlatformError(QStringLiteral("Unexpected failure: %1").arg(QString::fromLocal8Bit(error.what()))));
    } catch (...) {
        reportError(PlatformError(QStringLiteral("Unexpected failure")));
    }
}

void Platform::reportError(const PlatformError &error)
{
    if (!m_ended)
        m_messages.show(MessageBoxes::Icon::Critical, m_info.title, error.message());
    end(1);
}
