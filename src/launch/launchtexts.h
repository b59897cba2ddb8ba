#pragma once
// The launch's own words, kept to the letter as players have always seen them.
#include <QString>

namespace Texts {

inline const QString errorTitle = QStringLiteral("Error");
inline const QString fileNotFound =
    QStringLiteral("A file could not be found. Please reinstall the program or contact ");
// Where Wine ran and did not start the program, reinstalling the launcher would not help.
inline const QString wineFailed = QStringLiteral("Wine could not start the program. Please check your Wine or contact ");
// While Wine sets its prefix up before the first start: on a slow machine, minutes.
inline const QString settingUpWine = QStringLiteral("Setting up Wine for the first start; this may take a minute");

inline const QString loadingWin9x = QStringLiteral("Loading Zelk Minimizer for win 95/98/Me");
inline const QString loadingWinNt = QStringLiteral("Loading Zelk Minimizer for win 2000/NT/XP");
inline const QString loadingGame = QStringLiteral("Loading Zelk MP");
inline const QString happyFragging = QStringLiteral("Happy fragging!");

} // namespace Texts
