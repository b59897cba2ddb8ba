#pragma once
// What the road through Wine tells the player: the line under the box's message on why a
// program did not start.
#include "launch/programs/childwatcher.h"

#include <QLatin1Char>
#include <QString>

#include <cstring>

namespace WineTexts {

inline QString needsWine(const QString &name)
{
    return QStringLiteral("%1 is a Windows program; starting it needs Wine (packages wine, and wine32 "
                          "for 32-bit programs), or set WINE.").arg(name);
}

inline QString wineNamesNoProgram(const QString &name, const QString &wine)
{
    return QStringLiteral("%1 is a Windows program, and WINE names no program to start it with (%2): set WINE "
                          "to your Wine, or unset it.").arg(name, wine);
}

inline QString notInWindowsPath(const QString &name, char character)
{
    // A control character shows as nothing in a box: named by its code instead.
    const QString shown = uchar(character) < 0x20 ? QStringLiteral("a control character (code %1)").arg(int(character))
                                                  : QString(QLatin1Char(character));
    return QStringLiteral("%1 cannot be started through Wine: its folder's path holds %2, which a Windows "
                          "path cannot hold; rename the folder without it.").arg(name, shown);
}

inline QString no32BitWine(const QString &name)
{
    return QStringLiteral("%1 is a 32-bit Windows program and did not start: the Wine in use cannot run "
                          "32-bit programs (package wine32).").arg(name);
}

inline QString no32BitKernel()
{
    return QStringLiteral("Zelk MP is a 32-bit program, and this system runs no 32-bit programs: its Linux kernel "
                          "was built or started without 32-bit support. Use a kernel with 32-bit support, or "
                          "start this one with ia32_emulation=1 on its command line.");
}

inline QString couldNotRunWine(const QString &name, int error)
{
    return QStringLiteral("Wine could not be run for %1 (%2).").arg(name, QString::fromLocal8Bit(std::strerror(error)));
}

// How a run of Wine that did not time out ended: "status 1".
inline QString ending(const ChildWatcher::Outcome &outcome)
{
    using How = ChildWatcher::Outcome::How;
    return outcome.how == How::Returned    ? QStringLiteral("status %1").arg(outcome.number)
         : outcome.how == How::Signalled ? QStringLiteral("signal %1").arg(outcome.number)
                                         : QString::fromLocal8Bit(std::strerror(outcome.number));
}

inline QString couldNotSetUp(const QString &prefix, const ChildWatcher::Outcome &outcome)
{
    return QStringLiteral("Wine could not set up its prefix %1 (%2)").arg(prefix, ending(outcome));
}

inline QString setUpTooLong(const QString &prefix, int limitMs)
{
    return QStringLiteral("Wine did not finish setting up its prefix %1 within %2 minutes")
        .arg(prefix, QString::number(limitMs / 60000.0));
}

inline QString couldNotStart(const QString &name, const ChildWatcher::Outcome &outcome)
{
    return QStringLiteral("Wine could not start %1 (%2)").arg(name, ending(outcome));
}

inline QString didNotStart(const QString &name, int limitMs)
{
    return QStringLiteral("Wine did not start %1 within %2 seconds").arg(name, QString::number(limitMs / 1000.0));
}

// Wine's own words, after the launcher's sentence on what failed.
inline QString withWhatWineSaid(const QString &sentence, const QString &said)
{
    return said.isEmpty() ? sentence + QLatin1Char('.') : sentence + QStringLiteral(": ") + said;
}

// Wine names no place it could not write ("error opening file descriptor for wineserver tmpdir
// file"): the launcher's sentence after its words, where the prefix's place is read-only.
inline QString withReadOnlyPlace(const QString &line, const QString &place)
{
    if (place.isEmpty())
        return line;
    return line + (line.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". "))
         + QStringLiteral("%1 lies on a read-only drive, where Wine cannot write its prefix.").arg(place);
}

} // namespace WineTexts
