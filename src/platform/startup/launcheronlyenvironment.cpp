/*
 * Overrides environment variables for a while, noting each one's former state just before
 * overwriting it.
 */
#include "platform/startup/launcheronlyenvironment.h"

#include <QtGlobal>

LauncherOnlyEnvironment::LauncherOnlyEnvironment(std::initializer_list<Variable> variables)
{
    for (const Variable &variable : variables) {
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
    // Emptied so that the destructor, after an explicit restore(), leaves later changes to these
    // variables alone.
    m_saved.clear();
}
