#pragma once
// The windows' own words, kept to the letter as players have always seen them; the "V0.2.0"
// in them is part of the text, not the build's version. The launch's are in launchtexts.h.
#include <QString>

namespace Texts {

inline const QString messageTitle = QStringLiteral("Orvalet V0.2.0");
inline const QString warningTitle = QStringLiteral("Warning");

// The longest text a caption shows of the version, ellipsis included: a settings file may hold
// anything, and a window system refuses a caption of some megabytes (X ends the connection).
constexpr qsizetype captionVersionMax = 100;

inline QString promptCaptionFor(const QString &version)
{
    QString shown = version;
    if (shown.size() > captionVersionMax) {
        shown.truncate(captionVersionMax - 1);
        if (shown.back().isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026); // …
    }
    return QStringLiteral("Start Zelk MP with minimizer? (") + shown + QStringLiteral(" vers.)");
}

inline const QString welcome =
    QStringLiteral("Thanks for installing Orvalet V0.2.0 Please select you win version.");
inline const QString saved = QStringLiteral(
    "Your windows version is saved. You can always change it in the help dialog, openend by "
    "clicking on the '?'.");
inline const QString reinstall =
    QStringLiteral("There occured an error, please reinstall the program.");
inline const QString win9xWarning = QStringLiteral(
    "Warning: When u are using win 98 Second Edition or Win Me there could be some problems. "
    "If there is an updated version of a WIN 98 SE or Me minimizer, there will be a new Zelk "
    "Orvalet with the working minimizer. Try the 2000/NT/XP minimizer, it could work.");

} // namespace Texts
