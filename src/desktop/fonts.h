#pragma once
// The launcher's own faces, built in, so that every window looks the same on every desktop
// whatever fonts it has: Arial's metrics from Liberation Sans, Times New Roman's from
// Liberation Serif, Arial Narrow's from Liberation Sans condensed. The forms keep the names
// they were designed with; these calls make each name draw with its shipped face.
#include <QFont>
#include <QString>

class QWidget;

namespace Fonts {

// Adds the face every window needs and makes it the application's (message boxes included);
// before the first window. Once per process, however often it is called.
void addShipped();
// Adds the faces only the help dialog's readmes need; when that dialog is first built.
void addHelpFaces();

// `font` drawn with the shipped face for its family (Arial, Arial Narrow, Times New Roman);
// any other family is left as it is.
QFont resolved(const QFont &font);
// The shipped family drawn for `family`, or `family` itself.
QString resolvedFamily(const QString &family);
// The form and each of its controls with a font of its own, in the shipped faces.
void resolveForm(QWidget *form);

// `font`, able to draw every character of `text`: one that the face lacks (a folder named in
// another script, a system message in the player's language) brings in a face of the system
// that has it, looked for then and only then. `font` itself when nothing is missing or the
// system has no face for it.
QFont covering(const QFont &font, const QString &text);

} // namespace Fonts
