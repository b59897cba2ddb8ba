#include "launch/programs/winecommand.h"

#include "platform/nativepath.h"

#include <QString>

#include <algorithm>

namespace Wine {

namespace {
// Wine reads the path in the character set of the locale it runs in, and under one that is not
// UTF-8 it takes a non-ASCII name for a missing file, shows its box and never returns.
void readPathAsUtf8(QByteArrayList &environment, const QByteArray &program)
{
    const bool ascii = std::all_of(program.cbegin(), program.cend(), [](char c) { return uchar(c) < 0x80; });
    // Names in another encoding may be the locale's own; those are left to it.
    if (ascii || QString::fromUtf8(program).toUtf8() != program)
        return;
    QByteArray locale;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = valueOf(environment, name);
        if (!locale.isEmpty())
            break;
    }
    const QByteArray lower = locale.toLower();
    if (lower.contains("utf-8") || lower.contains("utf8"))
        return;
    // LC_ALL would outrank LC_CTYPE: its value becomes the default for the other categories.
    const QByteArray all = valueOf(environment, "LC_ALL");
    if (!all.isEmpty()) {
        environment.removeIf(
            [](const QByteArray &entry) { return entry.startsWith("LC_ALL=") || entry.startsWith("LANG="); });
        environment << "LANG=" + all;
    }
    environment.removeIf([](const QByteArray &entry) { return entry.startsWith("LC_CTYPE="); });
    environment << "LC_CTYPE=C.UTF-8";
}
} // namespace

QByteArray valueOf(const QByteArrayList &environment, const QByteArray &name)
{
    const QByteArray key = name + '=';
    for (const QByteArray &entry : environment) {
        if (entry.startsWith(key))
            return entry.mid(key.size()).isNull() ? QByteArray("") : entry.mid(key.size());
    }
    return {};
}

Command commandFor(const QByteArray &program, const QByteArrayList &environment, const QByteArray &gamePrefix)
{
    Command command;
    command.folder = NativePath::folderOf(program);
    const QByteArray wine = valueOf(environment, "WINE");
    command.argv = {wine.isEmpty() ? QByteArray("wine") : wine, "start", "/min", "/unix", program};

    command.environment = environment;
    if (valueOf(environment, "WINEDEBUG").isNull())
        command.environment << "WINEDEBUG=-all";
    // A game installed into a prefix runs there, with the registry and drives it was set up
    // with; and its minimizer with it, even where Orvalet/ is a link out of the prefix.
    if (valueOf(environment, "WINEPREFIX").isEmpty() && !gamePrefix.isEmpty()) {
        command.environment.removeAll("WINEPREFIX=");
        command.environment << "WINEPREFIX=" + gamePrefix;
    }
    readPathAsUtf8(command.environment, program);
    return command;
}

} // namespace Wine
