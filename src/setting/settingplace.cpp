#include "setting/settingplace.h"
#include "setting/settingplace_p.h"

#include "platform/platformerror.h"
#include "setting/textfile.h"
#include "setting/textfile_p.h"

#include <QDir>
#include <QFileInfo>

namespace SettingPlace {

// Where the folder refuses the player, the choice goes to the player's own copy, and stays there
// until the folder takes it again.
void writeLine(const QString &path, const QString &text)
{
    carryBack(path);
    const QString stored = storedAt(path);
    try {
        TextFile::writeLine(stored, text);
    } catch (const PlatformError &refused) {
        const QString copy = Detail::playersCopy(path);
        if (copy.isEmpty() || stored == copy || !Detail::refusesThePlayer(path, refused))
            throw;
        try {
            if (!QDir().mkpath(QFileInfo(copy).path()))
                TextFile::Detail::cannotWrite(copy, QStringLiteral("its folder cannot be made"));
            TextFile::writeLine(copy, text);
        } catch (const PlatformError &) {
            // Where the game folder said why it refused, that tells the player more than what
            // their own place met.
            if (!refused.reason().isEmpty())
                throw refused;
            throw;
        }
    }
}

} // namespace SettingPlace
