#pragma once
// The launch's own words, kept to the letter as players have always seen them.
#include <QString>

namespace Texts {

inline const QString errorTitle = QStringLiteral("Error");
inline const QString fileNotFound =
    QStringLiteral("A file could not be found. Please reinstall the program or contact ");

inline const QString loadingWin9x = QStringLiteral("Loading Zelk Minimizer for win 95/98/Me");
inline const QString loadingWinNt = QStringLiteral("Loading Zelk Minimizer for win 2000/NT/XP");
inline const QString loadingGame = QStringLiteral("Loading Zelk MP");
inline const QString happyFragging = QStringLiteral("Happy fragging!");

} // namespace Texts
