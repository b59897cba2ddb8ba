#include "setting/versionsetting.h"

#include "platform/textfile.h"

namespace VersionSetting {

QString path(const QString &applicationDirectory)
{
    return applicationDirectory + QStringLiteral("/winver.zlk");
}

QString read(const QString &applicationDirectory)
{
    return TextFile::decode(TextFile::readLines(path(applicationDirectory)).join());
}

void write(const QString &applicationDirectory, const QString &version)
{
    TextFile::writeLine(path(applicationDirectory), version);
}

} // namespace VersionSetting
