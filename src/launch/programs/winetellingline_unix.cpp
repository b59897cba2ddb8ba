#include "launch/programs/winetellingline.h"

#include <QByteArrayList>

namespace Wine {

QString tellingLine(const QByteArray &printed)
{
    // What Wine says while it sets a prefix up is no reason.
    const auto notice = [](const QByteArray &line) {
        return line.startsWith("wine: created the configuration directory")
            || (line.startsWith("wine: configuration in") && line.endsWith("has been updated."));
    };
    QByteArray last;
    for (const QByteArray &each : printed.split('\n')) {
        const QByteArray line = each.trimmed();
        if (line.isEmpty() || notice(line))
            continue;
        if (line.startsWith("wine: ")) {
            last = line;
            break;
        }
        last = line;
    }
    // One line of a box, however long the line Wine printed.
    constexpr qsizetype longest = 300;
    return QString::fromLocal8Bit(last.left(longest));
}

} // namespace Wine
