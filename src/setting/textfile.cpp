#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include "platform/platformerror.h"
#include "setting/savefile.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace TextFile {

QByteArrayList readLines(const QString &path)
{
    const QByteArray bytes = Detail::contentOf(path);

    QByteArrayList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes.at(i) != '\r')
            continue;
        lines << bytes.mid(start, i - start);
        if (i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << bytes.mid(start);
    return lines;
}

QString decode(const QByteArray &bytes)
{
    return QStringDecoder(QStringDecoder::System)(bytes);
}

namespace Detail {

QByteArray lineBytes(const QString &text)
{
    QStringEncoder encode(QStringEncoder::System);
    return QByteArray(encode(text)) + "\r\n";
}

QString driveFull()
{
    return QStringLiteral("The game folder's drive is full.");
}

void cannotRead(const QString &path, const QString &why)
{
    throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, why));
}

void cannotWrite(const QString &path, const QString &why, const QString &reason)
{
    throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, why), reason);
}

} // namespace Detail

void writeLine(const QString &path, const QString &text)
{
    const QByteArray bytes = Detail::lineBytes(text);
    SaveFile file(path);
    // A folder that takes no new file may still hold a file the player may write.
    file.setDirectWriteFallback(true);
    if (!file.open()) {
        const QString refusal = file.folderRefusal();
        Detail::cannotWrite(path, file.errorString(),
                            file.driveFull()       ? Detail::driveFull()
                            : refusal.isEmpty() ? QString()
                                                : QStringLiteral("The game folder cannot be written: %1.").arg(refusal));
    }
    if (!file.write(bytes) || !file.commit())
        Detail::cannotWrite(path, file.errorString(), file.driveFull() ? Detail::driveFull() : QString());
}

} // namespace TextFile
