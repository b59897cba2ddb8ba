#include "setting/versionsetting.h"

#include "setting/settingplace.h"
#include "setting/textfile.h"

namespace VersionSetting {

QString path(const QString &applicationDirectory)
{
    return applicationDirectory + QStringLiteral("/winver.zlk");
}

QString read(const QString &applicationDirectory)
{
    const QString file = path(applicationDirectory);
    SettingPlace::carryBack(file);
    return TextFile::decode(TextFile::readLines(SettingPlace::storedAt(file)).join());
}

void write(const QString &applicationDirectory, const QString &version)
{
    SettingPlace::writeLine(path(applicationDirectory), version);
}

} // namespace VersionSetting
