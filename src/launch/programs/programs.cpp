/*
 * Judges a path by its header, then refuses it or passes it to the native or the Windows half.
 * start() and check() refuse the same three kinds, both with an empty reason.
 */
#include "launch/programs/programs.h"

#include "launch/programs/programfile.h"

void DetachedPrograms::start(const QString &path, Running running, Failed failed)
{
    const ProgramFile::Info program = ProgramFile::inspect(path);
    switch (program.kind) {
    case ProgramFile::Kind::Missing:
    case ProgramFile::Kind::NotAFile:
    case ProgramFile::Kind::NotAProgram:
        failed(QString());
        return;
    case ProgramFile::Kind::Native:
        startNative(path, std::move(running), std::move(failed));
        return;
    case ProgramFile::Kind::Windows:
        // Only the 32-bit x86 case is told apart; other processors arrive as false.
        startWindowsProgram(path, program.machine == ProgramFile::Machine::X86, std::move(running),
                            std::move(failed));
        return;
    }
}

std::optional<QString> DetachedPrograms::check(const QString &path) const
{
    const ProgramFile::Info program = ProgramFile::inspect(path);
    switch (program.kind) {
    case ProgramFile::Kind::Missing:
    case ProgramFile::Kind::NotAFile:
    case ProgramFile::Kind::NotAProgram:
        // Empty but present, so the caller sees a refusal; nullopt would mean the start may go on.
        return QString();
    case ProgramFile::Kind::Native:
        return std::nullopt;
    case ProgramFile::Kind::Windows:
        return checkWindowsProgram(path, program.machine);
    }
    return QString();
}
