#pragma once
// What the player must see and what must be stored, written out here letter for letter rather
// than taken from the launcher's own constants, so that a changed text fails a test.
#include <QByteArray>
#include <QString>

namespace Expected {

inline const QString messageTitle = QStringLiteral("Orvalet V0.2.0");
inline const QString errorReportTitle = QStringLiteral("Zelk Orvalet");

inline const QString welcome =
    QStringLiteral("Thanks for installing Orvalet V0.2.0 Please select you win version.");
inline const QString saved = QStringLiteral(
    "Your windows version is saved. You can always change it in the help dialog, openend by "
    "clicking on the '?'.");
inline const QString reinstall = QStringLiteral("There occured an error, please reinstall the program.");
inline const QString win9xWarning = QStringLiteral(
    "Warning: When u are using win 98 Second Edition or Win Me there could be some problems. If "
    "there is an updated version of a WIN 98 SE or Me minimizer, there will be a new Zelk Orvalet "
    "with the working minimizer. Try the 2000/NT/XP minimizer, it could work.");
inline const QString contact = QStringLiteral("orvalet-support@example.org");
inline const QString fileNotFound =
    QStringLiteral("A file could not be found. Please reinstall the program or contact ") + contact;
// The same where Wine ran and did not start the program.
inline const QString wineFailed =
    QStringLiteral("Wine could not start the program. Please check your Wine or contact ") + contact;

// The line a failed start through Wine adds to it.
inline QString needsWine(const QString &program)
{
    return QStringLiteral("%1 is a Windows program; starting it needs Wine (packages wine, and wine32 for "
                          "32-bit programs), or set WINE.").arg(program);
}
inline QString wineNamesNoProgram(const QString &program, const QString &wine)
{
    return QStringLiteral("%1 is a Windows program, and WINE names no program to start it with (%2): set WINE "
                          "to your Wine, or unset it.").arg(program, wine);
}
inline QString no32BitWine(const QString &program)
{
    return QStringLiteral("%1 is a 32-bit Windows program and did not start: the Wine in use cannot run "
                          "32-bit programs (package wine32).").arg(program);
}

inline const QString no32BitKernel = QStringLiteral(
    "Zelk MP is a 32-bit program, and this system runs no 32-bit programs: its Linux kernel was built or "
    "started without 32-bit support. Use a kernel with 32-bit support, or start this one with "
    "ia32_emulation=1 on its command line.");

// The line a failed start through Wine adds where the prefix's place is read-only.
inline QString readOnlyPrefixPlace(const QString &place)
{
    return QStringLiteral("%1 lies on a read-only drive, where Wine cannot write its prefix.").arg(place);
}

// The line a save refused by the game folder adds to "reinstall", with the system's reason.
inline const QString folderNotWritable = QStringLiteral("The game folder cannot be written: Permission denied.");
// The line a save adds to it where the game's drive had no room for the choice.
inline const QString driveFull = QStringLiteral("The game folder's drive is full.");

inline const QString loadingWin9x = QStringLiteral("Loading Zelk Minimizer for win 95/98/Me");
inline const QString loadingWinNt = QStringLiteral("Loading Zelk Minimizer for win 2000/NT/XP");
inline const QString loadingGame = QStringLiteral("Loading Zelk MP");
inline const QString happyFragging = QStringLiteral("Happy fragging!");
inline const QString settingUpWine = QStringLiteral("Setting up Wine for the first start; this may take a minute");

inline QString promptCaption(const QString &version)
{
    return QStringLiteral("Start Zelk MP with minimizer? (%1 vers.)").arg(version);
}

// The settings file as the launcher writes each family.
inline const QByteArray stored9x("Win 95/98/Me\r\n");
inline const QByteArray storedNt("Win 2000/NT/XP\r\n");

} // namespace Expected
