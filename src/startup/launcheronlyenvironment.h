#pragma once
// Environment variables meant for the launcher alone, set before the toolkit starts and before
// any other thread runs. The programs the launcher starts get the player's own environment
// back exactly (each variable set, even to nothing, or unset).
#include <QByteArray>
#include <QByteArrayList>

#include <initializer_list>
#include <utility>
#include <vector>

class LauncherOnlyEnvironment
{
public:
    using Variable = std::pair<const char *, const char *>; // name, value for the launcher (null: left as it is)

    explicit LauncherOnlyEnvironment(std::initializer_list<Variable> variables);
    LauncherOnlyEnvironment(const LauncherOnlyEnvironment &) = delete;
    LauncherOnlyEnvironment &operator=(const LauncherOnlyEnvironment &) = delete;

    // The process's environment as NAME=value entries, with each variable as the player had it,
    // and without the desktop's start-up notice (DESKTOP_STARTUP_ID), which is the launcher's.
    QByteArrayList playerEnvironment() const;
    // Gives every variable back to the process itself; later calls do nothing. Only where
    // changing the environment is safe beside the toolkit's threads: glibc's setenv may move
    // the environment under another thread's getenv.
    void restore();

private:
    struct Saved
    {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};
