#pragma once
// The help dialog's words: what the launcher is, who made it and the two minimizers.
#include <QString>

namespace HelpTexts {

// Non-breaking blanks: the signature is never split over two lines.
inline const QString signature = QStringLiteral("Zelk\u00a0crew");

inline const QString credit9x =
    QStringLiteral("Zelk Minimizer for Win 95/98/Me, by the Zelk Minimizer crew");
inline const QString creditNt =
    QStringLiteral("Zelk Minimizer for Win 2000/NT/XP, by the Zelk Minimizer crew");

// The runs of blanks push what follows onto a line of its own in the word-wrapped label.
inline QString description(const QString &contact)
{
    return QStringLiteral(
               "This is the second version of the Zelk Orvalet, now there are 2 build in "
               "minimizers. The program can now run under any win version. See the tabs for more "
               "info about the versions. In the minimizer tabs, you can also select the one u want "
               "to use. For any comments, bugs and questions: ")
        + contact + QString(88, QLatin1Char(' ')) + signature + QString(104, QLatin1Char(' '))
        + QStringLiteral("Comment: The both versions use CTRL+Z and CTRL+SHIFT+Z as hotkeys. ");
}

inline QString disclaimer()
{
    return QString(69, QLatin1Char(' ')) + signature;
}

} // namespace HelpTexts
