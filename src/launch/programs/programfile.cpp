/*
 * Sorts a file into a kind by its first bytes and, for a Windows program, by its PE headers. The
 * path overload settles missing paths and non-files, then opens the file and passes it to the
 * device overload, which sends "MZ" files to portableExecutable. Reads go through readAt, whose
 * empty result on a short file must be ruled out before any field is decoded.
 */
#include "launch/programs/programfile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace ProgramFile {

namespace {
constexpr quint32 maxHeaderOffset = 0x10000000;
constexpr quint16 imageExecutable = 0x0002;
constexpr quint16 imageDll = 0x2000;
constexpr int coffHeaderSize = 20;
constexpr int sectionHeaderSize = 40;

// Reads `size` bytes at `offset`, or nothing when the file is shorter.
QByteArray readAt(QIODevice &file, qint64 offset, qint64 size)
{
    if (offset < 0 || offset + size > file.size() || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// Neither helper checks bounds: the whole field must lie within the bytes already read.
quint16 u16(const QByteArray &bytes, int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }
quint32 u32(const QByteArray &bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

Machine machineOf(quint16 code)
{
    switch (code) {
    case 0x014c: return Machine::X86;
    case 0x8664: return Machine::X64;
    case 0xaa64: return Machine::Arm64;
    default: return Machine::None;
    }
}

Info portableExecutable(QIODevice &file)
{
    const Info none{Kind::NotAProgram, Machine::None};
    const QByteArray dos = readAt(file, 0, 0x40);
    if (dos.isEmpty())
        return none;
    const quint32 peOffset = u32(dos, 0x3c);
    if (peOffset < 4 || peOffset > maxHeaderOffset)
        return none;
    // 4 signature bytes, 20 of COFF header and the first 2 of the optional header make 26, so the
    // magic at 24 just fits.
    const QByteArray pe = readAt(file, peOffset, 4 + coffHeaderSize + 2);
    if (pe.isEmpty() || !pe.startsWith(QByteArrayLiteral("PE\0\0")))
        return none;

    const Machine machine = machineOf(u16(pe, 4));
    const quint16 sections = u16(pe, 6);
    const quint16 optionalSize = u16(pe, 20);
    const quint16 characteristics = u16(pe, 22);
    const quint16 magic = u16(pe, 24);
    if (machine == Machine::None || !(characteristics & imageExecutable) || (characteristics & imageDll)
        || optionalSize < 2 || (magic != 0x10b && magic != 0x20b))
        return none;

    // A copy cut short keeps a sound header; its sections then reach past the end.
    const qint64 table = qint64(peOffset) + 4 + coffHeaderSize + optionalSize;
    // With peOffset 128 and optionalSize 224 the table starts at 376, and 3 sections take 120
    // bytes.
    const QByteArray headers = readAt(file, table, qint64(sections) * sectionHeaderSize);
    if (sections > 0 && headers.isEmpty())
        return none;
    for (int i = 0; i < sections; ++i) {
        const quint32 rawSize = u32(headers, i * sectionHeaderSize + 16);
        const quint32 rawOffset = u32(headers, i * sectionHeaderSize + 20);
        // Summed in 64 bits: in 32, offset 0xFFFFFF00 plus size 0x200 would wrap to 0x100 and
        // pass.
        if (rawSize > 0 && qint64(rawOffset) + rawSize > file.size())
            return none;
    }
    return Info{Kind::Windows, machine};
}
} // namespace

Info inspect(QIODevice &file, bool runBit)
{
    const QByteArray magic = readAt(file, 0, 4);
    // Tested before the run bit, which a Windows program does not need.
    if (magic.startsWith("MZ"))
        return portableExecutable(file);
#ifndef Q_OS_WIN
    if (runBit && (magic == QByteArrayLiteral("\x7f" "ELF") || magic.startsWith("#!")))
        return Info{Kind::Native, Machine::None};
#else
    Q_UNUSED(runBit);
#endif
    return Info{Kind::NotAProgram, Machine::None};
}

Info inspect(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling one lands here and isSymLink() tells it from an empty
    // path.
    if (!info.exists())
        return Info{info.isSymLink() ? Kind::NotAFile : Kind::Missing, Machine::None};
    if (!info.isFile())
        return Info{Kind::NotAFile, Machine::None};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Info{Kind::NotAProgram, Machine::None};
    return inspect(file, info.isExecutable());
}

} // namespace ProgramFile
