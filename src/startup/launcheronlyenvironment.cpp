#include "startup/launcheronlyenvironment.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QProcessEnvironment>
#else
extern char **environ;
#endif

LauncherOnlyEnvironment::LauncherOnlyEnvironment(std::initializer_list<Variable> variables)
{
    for (const Variable &variable : variables) {
        if (!variable.second)
            continue;
        m_saved.push_back({variable.first, qEnvironmentVariableIsSet(variable.first),
                           qgetenv(variable.first)});
        qputenv(variable.first, variable.second);
    }
}

void LauncherOnlyEnvironment::restore()
{
    for (const Saved &saved : m_saved) {
        if (saved.wasSet)
            qputenv(saved.name.constData(), saved.value);
        else
            qunsetenv(saved.name.constData());
    }
    m_saved.clear();
}

QByteArrayList LauncherOnlyEnvironment::playerEnvironment() const
{
    QByteArrayList entries;
#ifdef Q_OS_WIN
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        entries << entry.toLocal8Bit();
#else
    for (char **entry = environ; *entry; ++entry)
        entries << QByteArray(*entry);
#endif
    // The desktop's start-up notice belongs to the launcher's own window, and the toolkit has
    // taken it by the time a program starts: one that inherited it could be tied to a launch
    // that has ended, with its time stamp.
    entries.removeIf([](const QByteArray &entry) { return entry.startsWith("DESKTOP_STARTUP_ID="); });
    for (const Saved &saved : m_saved) {
        entries.removeIf([&](const QByteArray &entry) {
            return entry.startsWith(saved.name) && entry.at(saved.name.size()) == '=';
        });
        if (saved.wasSet)
            entries << saved.name + '=' + saved.value;
    }
    return entries;
}
