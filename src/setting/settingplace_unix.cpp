#include "setting/settingplace.h"

#include "setting/textfile.h"

namespace SettingPlace {

QString storedAt(const QString &path)
{
    return path;
}

void writeLine(const QString &path, const QString &text)
{
    TextFile::writeLine(path, text);
}

} // namespace SettingPlace
