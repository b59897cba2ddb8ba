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

// The file that reads and writes of `path` reach. On Windows, once the folder has refused a
// write for lack of permission, the copy where the system's file virtualization put the old
// 32-bit program's writes: %LOCALAPPDATA%\VirtualStore\<the path without its drive>. A copy
// found there, whoever wrote it, is the one read. Elsewhere `path` itself.
QString storedAt(const QString &path);

// The steps both systems' writeLine() share.
namespace Detail {
// `text` and CR LF in the system's code page.
QByteArray lineBytes(const QString &text);
// For a folder that refuses new files but holds a writable file: the file is written in place.
void overwriteInPlace(const QString &path, const QByteArray &bytes);
} // namespace Detail

} // namespace TextFile
