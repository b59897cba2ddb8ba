#pragma once
// Faces of the system for characters the launcher's own faces lack, found by the system's own
// font library at the moment they are asked for.
#include <QList>
#include <QString>

namespace SystemFaces {

struct Face
{
    QString file;
    QString family;
};

// Faces that together have as many of `characters` as the system can draw, best first; empty
// where the system has none, or where its text drawing finds them itself (Windows).
QList<Face> covering(const QList<char32_t> &characters);

} // namespace SystemFaces
