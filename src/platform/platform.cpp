#include "platform/platform.h"

#include "platform/platformerror.h"
#include "platform/programs.h"

#include <QPointer>

#ifndef Q_OS_WIN
#include "platform/nativepath.h"

#include <QFile>
#endif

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
        found(tail),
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

void Platform::warmUp(const QString &tail, QObject *context, std::function<void()> settingUp,
                      std::function<void()> setUpOver)
{
    if (m_ended)
        return;
    const QPointer<QObject> alive(context);
    const auto guarded = [this, alive](std::function<void()> told) {
        return [this, alive, told = std::move(told)] {
            if (told && alive && !m_ended)
                guard(told);
        };
    };
    m_programs.warmUp(found(tail), guarded(std::move(settingUp)), guarded(std::move(setUpOver)));
}

std::optional<QString> Platform::checkStart(const QString &tail, Programs::Fault *fault) const
{
    return m_programs.check(found(tail), fault);
}

// Windows' file systems ignore letter case, and a game folder copied from one, or from a CD
// (which Linux shows lower-cased), holds its names in any case: veveda.exe, ORVALET/DATA_2.ZLK.
// Elsewhere they are looked up as Windows would look them up. The names found are the tail's
// ASCII ones in another case, so they decode whole.
QString Platform::found(const QString &tail) const
{
#ifdef Q_OS_WIN
    return m_info.path(tail);
#else
    const QByteArray names = NativePath::matchCase(QFile::encodeName(m_info.directory), QFile::encodeName(tail.mid(1)));
    return m_info.path(QLatin1Char('/') + QFile::decodeName(names));
#endif
}

void Platform::end(int status)
{
    if (m_ended)
        return;
    m_ended = true;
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
