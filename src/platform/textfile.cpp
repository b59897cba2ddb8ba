#include "platform/textfile.h"

#include "platform/platformerror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace TextFile {

QByteArrayList readLines(const QString &path)
{
    if (QFileInfo(path).isDir())
        throw PlatformError(QStringLiteral("Cannot read %1: it is a folder").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));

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

namespace {
[[noreturn]] void cannotWrite(const QString &path, const QFileDevice &file)
{
    throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// For a folder that refuses new files but holds a writable settings file. The old line is
// overwritten in place, within blocks the file already has, and only then cut to length, so a
// full disk cannot leave it empty.
void overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        cannotWrite(path, file);
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.resize(bytes.size()))
        cannotWrite(path, file);
}
} // namespace

void writeLine(const QString &path, const QString &text)
{
    QStringEncoder encode(QStringEncoder::System);
    const QByteArray bytes = QByteArray(encode(text)) + "\r\n";

    const QFileInfo info(path);
    // Replacing the file by rename would also replace a read-only one; refuse that as a
    // direct write would.
    if (info.exists() && !info.isDir()) {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            cannotWrite(path, probe);
    }

    // Written aside and renamed over the old file, so a failed or interrupted write leaves
    // the old line whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (info.isFile() && !QFileInfo(info.path()).isWritable())
            return overwriteInPlace(path, bytes);
        cannotWrite(path, file);
    }
    // The explicit flush matters: a full disk met only inside commit() goes unreported and
    // an empty file replaces the old one.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        cannotWrite(path, file);
}

} // namespace TextFile
