#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include "platform/platformerror.h"

#include <QFile>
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

// The new line goes over the old one padded with CR to the old length, so the write needs no
// block the file does not have (a full disk cannot stop it half-way) and a kill before the cut
// leaves lines that read as the new choice. A write or cut that fails puts the old bytes back,
// which fit the same blocks.
void overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    auto cannotWrite = [&path](const QString &why) {
        throw PlatformError(QStringLiteral("Cannot write %1: %2").arg(path, why));
    };
    // Unbuffered: the padded line goes in one write.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        cannotWrite(file.errorString());
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotWrite(file.errorString());
    QByteArray padded = bytes;
    if (old.size() > bytes.size())
        padded += QByteArray(old.size() - bytes.size(), '\r');
    if (file.seek(0) && file.write(padded) == padded.size() && file.resize(bytes.size()))
        return;
    const QString why = file.errorString();
    file.unsetError();
    if (file.seek(0) && file.write(old) == old.size())
        file.resize(old.size());
    cannotWrite(why);
}

} // namespace Detail

} // namespace TextFile
