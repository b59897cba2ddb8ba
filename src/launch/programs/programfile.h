#pragma once
// What a file is as a program, judged by its header, whatever its name ends in (the minimizers'
// end in .zlk). A start is checked first: neither program may start unless both can, and Wine
// shows a modal box of its own for a file it cannot run and never returns.
#include <QtGlobal>

class QIODevice;
class QString;

namespace ProgramFile {

enum class Kind {
    Missing,     // nothing at the path
    NotAFile,    // a folder, a device, a dangling link
    NotAProgram, // a file no system here runs
    Native,      // an ELF program or a #! script, with the run bit (not on Windows)
    Windows,     // a PE executable (not a DLL)
};

enum class Machine { None, X86, X64, Arm64 };

struct Info
{
    Kind kind = Kind::Missing;
    Machine machine = Machine::None; // set for Windows programs
};

Info inspect(const QString &path);

// The header rules alone, for a file already open for reading; `runBit` is its execute permission.
Info inspect(QIODevice &file, bool runBit);

} // namespace ProgramFile
