#include "platform/textfile.h"

#include "platform/platformerror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace TextFile {

QStringList readLines(const QString &path)
{
    if (QFileInfo(path).isDir())
        throw PlatformError(QStringLiteral("Cannot read %1: it is a folder").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));

    QStringDecoder decode(QStringDecoder::System, QStringConverter::Flag::Stateless);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes.at(i) != '\r')
            continue;
        lines << decode(bytes.mid(start, i - start));
        if (i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << decode(bytes.mid(start));
    return lines;
}

void writeLine(const QString &path, const QString &text)
{
    QStringEncoder encode(QStringEncoder::System);
    const QByteArray bytes = QByteArray(encode(text)) + "\r\n";

    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (QFileInfo::exists(path) && !QFileInfo(path).isDir()) {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, probe.errorString()));
    }

    QSaveFile file(path);
    // A folder that refuses new files can still hold a writable settings file.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace TextFile
