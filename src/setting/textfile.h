#pragma once
// Sequential text files in the system's 8-bit code page, as old installs wrote them.
#include <QByteArrayList>
#include <QString>

namespace TextFile {

// The lines of the file without their line breaks, still in the file's code page. A line ends
// at CR or CR LF; a lone LF belongs to the line. Throws PlatformError when the file cannot be read.
QByteArrayList readLines(const QString &path);
QString decode(const QByteArray &bytes);

// Replaces the file with `text` and CR LF, so a failed write leaves the old content whole.
// Throws PlatformError when the file cannot be written; where the folder refused it, the
// error's reason says so, and why.
void writeLine(const QString &path, const QString &text);

} // namespace TextFile
