#pragma once
// The Wine prefix the programs run in: which one it is, whether Wine would set it up before
// anything runs, and the stamp by which a set-up is seen to begin.
#include <QByteArray>
#include <QByteArrayList>

#include <sys/stat.h>

namespace Wine {

// The Wine prefix `folder` lies in: the nearest of it and its ancestors that holds
// system.reg and drive_c and belongs to this user, or empty.
QByteArray prefixOf(const QByteArray &folder);

// The prefix Wine runs in with `environment`: WINEPREFIX, else .wine in the home (HOME, else the
// password database's); empty where there is neither.
QByteArray prefixIn(const QByteArrayList &environment);

// Whether Wine, started at `wine` (a located program) in `prefix`, would set the prefix up before
// anything runs, as Wine itself decides: there is no .update-timestamp in it yet, or its time is
// not that of the wine.inf of the Wine installed there ("disable" in it keeps a prefix as it is).
// Of a Wine whose install cannot be told (a script of the player's own) only the first is known.
// A set-up under way counts too (setUpUnderWay): whatever runs there first waits for its end.
bool setsPrefixUp(const QByteArray &prefix, const QByteArray &wine);

// Whether a set-up of `prefix` has begun and not yet finished, as far as can be told: Wine writes
// the stamp as it begins, so a stamp alone says nothing of its end. Under way where Wine's set-up
// (wineboot.exe) still runs there for this user, or where the registry is not yet written, which
// Wine does only once the set-up's session has ended.
bool setUpUnderWay(const QByteArray &prefix);

// Where `prefix`, or the nearest folder above it that is there, lies on a read-only file system:
// that folder, where Wine can neither make the prefix nor run in it; else empty.
QByteArray readOnlyPlaceOf(const QByteArray &prefix);

// The prefix's .update-timestamp as it stands, which Wine writes as it begins to set the prefix
// up: told apart by the file itself, not by its time against a clock (file times may be finer,
// and so later, than the coarse clock read just before).
class SetUpStamp
{
public:
    static SetUpStamp of(const QByteArray &prefix);
    // Whether a set-up has begun since `before`: the stamp has come, or is another file or
    // another version of it. One that has gone tells of no set-up.
    bool changedSince(const SetUpStamp &before) const;

private:
    bool m_exists = false;
    struct stat m_state = {};
};

} // namespace Wine
