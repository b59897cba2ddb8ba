#pragma once
// Environment variables meant for the launcher alone: set before the toolkit starts, and given
// back exactly as the player had them (set, even to nothing, or unset) once it has read them,
// so the programs the launcher starts see the player's own environment.
#include <QByteArray>

#include <initializer_list>
#include <utility>
#include <vector>

class LauncherOnlyEnvironment
{
public:
    using Variable = std::pair<const char *, const char *>; // name, value for the launcher

    explicit LauncherOnlyEnvironment(std::initializer_list<Variable> variables);
    ~LauncherOnlyEnvironment() { restore(); }
    LauncherOnlyEnvironment(const LauncherOnlyEnvironment &) = delete;
    LauncherOnlyEnvironment &operator=(const LauncherOnlyEnvironment &) = delete;

    // Gives every variable back as it was; later calls do nothing.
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
