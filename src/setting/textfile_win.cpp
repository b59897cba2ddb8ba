#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include <QFile>
#include <QFileInfo>

namespace TextFile {

QByteArray Detail::contentOf(const QString &path)
{
    if (QFileInfo(path).isDir())
        cannotRead(path, QStringLiteral("it is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotRead(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotRead(path, file.errorString());
    return bytes;
}

} // namespace TextFile
