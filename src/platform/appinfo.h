#pragma once
// What the launcher knows of itself: where it lives, its title and version.
#include <QString>

struct AppInfo
{
    QString directory;   // no trailing separator
    QString title;
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString contact;     // e-mail address the failure messages give

    // This build's title, version and contact, living in `directory`.
    static AppInfo forDirectory(const QString &directory);

    QString versionText() const;        // "0.2.0"
    QString path(const QString &tail) const; // tail starts with "/"
};
