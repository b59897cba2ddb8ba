// Telling programs from other files by their header, before anything is started.
#include "launch/programs/programfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using ProgramFile::Kind;
using ProgramFile::Machine;

Q_DECLARE_METATYPE(ProgramFile::Kind)
Q_DECLARE_METATYPE(ProgramFile::Machine)

namespace {
// A small PE image with one section; each field can be spoilt on its own.
struct Pe
{
    quint32 peOffset = 0x80;
    QByteArray signature = QByteArrayLiteral("PE\0\0");
    quint16 machine = 0x014c;
    quint16 characteristics = 0x0102; // executable, 32-bit
    quint16 optionalMagic = 0x10b;
    quint16 optionalSize = 0xe0;
    quint32 sectionOffset = 0x200;
    quint32 sectionSize = 0x200;
    qint64 cutTo = -1; // the file is cut short here

    QByteArray bytes() const
    {
        QByteArray b(0x400, '\0');
        auto put16 = [&b](qint64 at, quint16 v) { qToLittleEndian(v, b.data() + at); };
        auto put32 = [&b](qint64 at, quint32 v) { qToLittleEndian(v, b.data() + at); };
        b[0] = 'M';
        b[1] = 'Z';
        put32(0x3c, peOffset);
        if (peOffset + 24 + optionalSize + 40 <= quint32(b.size())) {
            b.replace(peOffset, 4, signature);
            put16(peOffset + 4, machine);
            put16(peOffset + 6, 1);
            put16(peOffset + 20, optionalSize);
            put16(peOffset + 22, characteristics);
            put16(peOffset + 24, optionalMagic);
            const qint64 section = peOffset + 24 + optionalSize;
            b.replace(section, 5, ".text");
            put32(section + 16, sectionSize);
            put32(section + 20, sectionOffset);
        }
        return cutTo < 0 ? b : b.left(cutTo);
    }
};

ProgramFile::Info inspectBytes(const QByteArray &bytes, bool runBit = true)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ProgramFile::inspect(buffer, runBit);
}
} // namespace

class TestProgramFile : public QObject
{
    Q_OBJECT

private slots:
    void windowsProgramsAreKnownByTheirHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Machine>("machine");
        const Kind pe = Kind::Windows, no = Kind::NotAProgram;
        Pe p;
        QTest::newRow("a 32-bit program") << p.bytes() << pe << Machine::X86;
        p = {}; p.machine = 0x8664; p.optionalMagic = 0x20b; p.characteristics = 0x0022;
        QTest::newRow("a 64-bit program") << p.bytes() << pe << Machine::X64;
        p = {}; p.machine = 0xaa64; p.optionalMagic = 0x20b;
        QTest::newRow("an ARM64 program") << p.bytes() << pe << Machine::Arm64;
        p = {}; p.characteristics = 0x2102;
        QTest::newRow("a DLL is not a program") << p.bytes() << no << Machine::None;
        p = {}; p.characteristics = 0x0100;
        QTest::newRow("an object without the executable flag") << p.bytes() << no << Machine::None;
        p = {}; p.machine = 0x0200;
        QTest::newRow("a machine nobody here runs") << p.bytes() << no << Machine::None;
        p = {}; p.optionalMagic = 0x107;
        QTest::newRow("an unknown optional header") << p.bytes() << no << Machine::None;
        p = {}; p.optionalSize = 0;
        QTest::newRow("no optional header at all") << p.bytes() << no << Machine::None;
        p = {}; p.signature = QByteArrayLiteral("NE\0\0");
        QTest::newRow("an old DOS or 16-bit program") << p.bytes() << no << Machine::None;
        p = {}; p.peOffset = 2;
        QTest::newRow("a header offset inside the DOS header") << p.bytes() << no << Machine::None;
        p = {}; p.peOffset = 0x10000001;
        QTest::newRow("a header offset past any sane file") << p.bytes() << no << Machine::None;
        p = {}; p.peOffset = 0x3000;
        QTest::newRow("a header offset past the end of the file") << p.bytes() << no << Machine::None;
        p = {}; p.cutTo = 0x300;
        QTest::newRow("a copy cut short in its last section") << p.bytes() << no << Machine::None;
        p = {}; p.cutTo = 0x190;
        QTest::newRow("a copy cut short in its section table") << p.bytes() << no << Machine::None;
        p = {}; p.sectionSize = 0; p.sectionOffset = 0xffffff00;
        QTest::newRow("an empty section may point anywhere") << p.bytes() << pe << Machine::X86;
        p = {}; p.sectionSize = 0xffffffff;
        QTest::newRow("a section size that overflows") << p.bytes() << no << Machine::None;
        QTest::newRow("just MZ") << QByteArray("MZ") << no << Machine::None;
        QTest::newRow("an empty file") << QByteArray() << no << Machine::None;
    }
    void windowsProgramsAreKnownByTheirHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QFETCH(Machine, machine);
        const ProgramFile::Info info = inspectBytes(bytes);
        QCOMPARE(info.kind, kind);
        QCOMPARE(info.machine, machine);
    }

    void nativeProgramsNeedTheirRunBit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("runBit");
        QTest::addColumn<Kind>("kind");
#ifdef Q_OS_WIN
        const Kind native = Kind::NotAProgram; // Windows runs neither
#else
        const Kind native = Kind::Native;
#endif
        const QByteArray elf = QByteArrayLiteral("\x7f" "ELF\x02\x01\x01") + QByteArray(64, '\0');
        QTest::newRow("an ELF program") << elf << true << native;
        QTest::newRow("an ELF program without its run bit") << elf << false << Kind::NotAProgram;
        QTest::newRow("a script") << QByteArray("#!/bin/sh\nexit 0\n") << true << native;
        QTest::newRow("a script without its run bit") << QByteArray("#!/bin/sh\n") << false << Kind::NotAProgram;
        QTest::newRow("plain text with the run bit") << QByteArray("touch ran\n") << true << Kind::NotAProgram;
        QTest::newRow("a PE program needs no run bit") << Pe().bytes() << false << Kind::Windows;
    }
    void nativeProgramsNeedTheirRunBit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, runBit);
        QFETCH(Kind, kind);
        QCOMPARE(inspectBytes(bytes, runBit).kind, kind);
    }

    void whatLiesAtThePathComesFirst_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("nothing") << "missing" << Kind::Missing;
        QTest::newRow("a folder") << "folder" << Kind::NotAFile;
#ifndef Q_OS_WIN // links there are shortcut files
        QTest::newRow("a link to nothing") << "dangling link" << Kind::NotAFile;
        QTest::newRow("a link to a program") << "link to program" << Kind::Windows;
#endif
        QTest::newRow("a program file") << "program" << Kind::Windows;
    }
    void whatLiesAtThePathComesFirst()
    {
        QFETCH(QString, what);
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DATA_2.zlk"));
        const QString program = dir.filePath(QStringLiteral("real.exe"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Pe().bytes());
        file.close();
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (what == QLatin1String("dangling link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        else if (what == QLatin1String("link to program"))
            QVERIFY(QFile::link(program, path));
        else if (what == QLatin1String("program"))
            QVERIFY(QFile::copy(program, path));
        QCOMPARE(ProgramFile::inspect(path).kind, kind);
    }
};

QTEST_GUILESS_MAIN(TestProgramFile)
#include "tst_programfile.moc"
