// Starting real Windows programs on Windows: the stand-in under the names of the minimizer and
// the game, and files that must not be started.
#include "launch/programs/detachedprograms.h"
#include "launch/programs/createprocess.h"
#include "support/hostbits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

namespace {
// One start noted by the stand-in: "name<TAB>key=value<TAB>...".
struct Record
{
    QString name;
    QHash<QString, QString> fields;
};

QList<Record> recordsIn(const QString &gameDir)
{
    QFile log(gameDir + QStringLiteral("/standins.log"));
    QList<Record> records;
    if (!log.open(QIODevice::ReadOnly))
        return records;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        Record record{parts.value(0), {}};
        for (const QString &part : parts.mid(1))
            record.fields.insert(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1));
        records << record;
    }
    return records;
}
} // namespace

class TestCreateProcess : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    DetachedPrograms m_programs;

    QByteArray standin() const
    {
        QFile f(windowsStandIn(STANDIN_BINARY, STANDIN64_BINARY));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The one report of a start, which on Windows comes before start() returns.
    struct Outcome
    {
        int reports = 0;
        bool running = false;
        QString reason;
    };
    Outcome startNow(const QString &path)
    {
        Outcome outcome;
        m_programs.start(
            path, [&outcome] { ++outcome.reports, outcome.running = true; },
            [&outcome](const QString &reason, Programs::Fault) { ++outcome.reports, outcome.reason = reason; });
        return outcome;
    }
    void place(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }

private slots:
    void initTestCase()
    {
        // The stand-ins note their start and leave at once.
        qputenv("STANDIN_LINGER_MS", "0");
        QVERIFY2(!standin().isEmpty(), qPrintable(windowsStandIn(STANDIN_BINARY, STANDIN64_BINARY)));
    }
    // Each test starts from an empty scratch folder.
    void init() { m_dir.emplace(); }
    void cleanup() { m_dir.reset(); }

    void startsTheProgramMinimizedInItsOwnFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("asAdministrator"); // CreateProcessW answers ERROR_ELEVATION_REQUIRED
        QTest::newRow("the minimizer, by its own file name") << QStringLiteral("Zelk") << QStringLiteral("Orvalet/DATA_2.zlk") << false;
        QTest::newRow("the game in a folder with blanks and a shell's signs")
            << QStringLiteral("Zelk MP & x; $(y) `z` 'q' %PATH% ^") << QStringLiteral("VEVEDA.exe") << false;
        QTest::newRow("the other minimizer under letters outside ASCII")
            << QStringLiteral("Spiele \u00c4\u00f6 \u65e5\u672c") << QStringLiteral("Orvalet/DATA_1.zlk") << false;
        QTest::newRow("a game set to run as an administrator, through the shell")
            << QStringLiteral("Zelk MP & x; %PATH% ^") << QStringLiteral("VEVEDA.exe") << true;
        QTest::newRow("a minimizer set to run as an administrator, through the shell though not named .exe")
            << QStringLiteral("Zelk") << QStringLiteral("Orvalet/DATA_2.zlk") << true;
    }
    void startsTheProgramMinimizedInItsOwnFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, tail);
        QFETCH(bool, asAdministrator);
        const QString game = m_dir->path() + QLatin1Char('/') + folder;
        const QString program = game + QLatin1Char('/') + tail;
        place(program, standin());

        if (asAdministrator) {
            int refused = 0;
            CreateProcessStart::Roads roads;
            roads.create = [&refused](const std::wstring &, const std::wstring &) { return ++refused, 740ul; };
            const CreateProcessStart::Result result = CreateProcessStart::startMinimized(
                QDir::toNativeSeparators(program).toStdWString(),
                QDir::toNativeSeparators(QFileInfo(program).absolutePath()).toStdWString(), roads);
            QCOMPARE(refused, 1);
            QVERIFY2(result.error == 0, qPrintable(QString::fromStdWString(result.message)));
        } else {
            const Outcome outcome = startNow(program);
            QCOMPARE(outcome.reports, 1);
            QVERIFY2(outcome.running, qPrintable(outcome.reason));
        }

        QTRY_COMPARE_WITH_TIMEOUT(recordsIn(game).size(), 1, 20000);
        const Record started = recordsIn(game).first();
        QCOMPARE(started.name, QFileInfo(program).fileName());
        QCOMPARE(started.fields.value(QStringLiteral("argc")), QStringLiteral("1"));
        QCOMPARE(started.fields.value(QStringLiteral("show")), QString::number(2)); // SW_SHOWMINIMIZED
        QCOMPARE(started.fields.value(QStringLiteral("useshowwindow")), QStringLiteral("1"));
        // A Unix path under Wine, a Windows one on Windows: either way it ends in the folder.
        const QString cwd = started.fields.value(QStringLiteral("cwd")).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString expected = QLatin1Char('/') + QFileInfo(program).dir().dirName();
        QVERIFY2(cwd.endsWith(expected) && cwd.contains(folder), qPrintable(cwd));
    }

    void aFileThatIsNoWindowsProgramIsNotStarted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("named"); // the line for the player names the file
        QTest::newRow("the file is missing, which is named") << QStringLiteral("missing") << true;
        QTest::newRow("a text file under the program's name") << QStringLiteral("text") << false;
        QTest::newRow("a copy of the program cut short") << QStringLiteral("truncated") << false;
        QTest::newRow("a folder stands in its place") << QStringLiteral("folder") << false;
    }
    void aFileThatIsNoWindowsProgramIsNotStarted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, named);
        const QString program = m_dir->path() + QStringLiteral("/Orvalet/DATA_1.zlk");
        if (kind == QLatin1String("text"))
            place(program, "@echo off\r\necho started > started.txt\r\n");
        else if (kind == QLatin1String("truncated"))
            place(program, standin().left(standin().size() / 2));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(program));

        const Outcome outcome = startNow(program);
        QCOMPARE(outcome.reports, 1);
        QVERIFY(!outcome.running);
        // "A file could not be found…" says all there is to say, but for which file is missing.
        QCOMPARE(outcome.reason, named ? QDir::toNativeSeparators(program) + QStringLiteral(" is missing.") : QString());
        QTest::qWait(300);
        QVERIFY(recordsIn(m_dir->path()).isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/Orvalet/started.txt")));
    }

    void aProgramTheSystemRefusesIsReportedWithItsReason()
    {
        // A Windows program by its header, but for a processor this system does not run.
        QByteArray arm = standin();
        const quint32 pe = qFromLittleEndian<quint32>(arm.constData() + 0x3c);
        qToLittleEndian<quint16>(0xaa64, arm.data() + pe + 4);
        const QString program = m_dir->path() + QStringLiteral("/VEVEDA.exe");
        place(program, arm);

        const Outcome outcome = startNow(program);
        QCOMPARE(outcome.reports, 1);
        QVERIFY(!outcome.running);
        QVERIFY2(outcome.reason.startsWith(QStringLiteral("VEVEDA.exe could not be started: "))
                     && outcome.reason.contains(QStringLiteral("(error ")),
                 qPrintable(outcome.reason));
        QTest::qWait(300);
        QVERIFY(recordsIn(m_dir->path()).isEmpty());
    }

    // Checked before either program starts, from the header alone (on the x64 machines that
    // run these tests).
    void theCheckTurnsAwayAProcessorThisWindowsCannotRun_data()
    {
        QTest::addColumn<quint16>("machine");
        QTest::addColumn<QString>("reason");
        QTest::newRow("32-bit x86, which WoW64 runs") << quint16(0x014c) << QString();
        QTest::newRow("x64, the system's own") << quint16(0x8664) << QString();
        QTest::newRow("ARM64, which an x64 system cannot run")
            << quint16(0xaa64) << QStringLiteral("VEVEDA.exe is a program for ARM64 processors, which this Windows cannot run.");
    }
    void theCheckTurnsAwayAProcessorThisWindowsCannotRun()
    {
        QFETCH(quint16, machine);
        QFETCH(QString, reason);
        QByteArray program = standin();
        const quint32 pe = qFromLittleEndian<quint32>(program.constData() + 0x3c);
        qToLittleEndian<quint16>(machine, program.data() + pe + 4);
        const QString path = m_dir->path() + QStringLiteral("/VEVEDA.exe");
        place(path, program);

        const std::optional<QString> found = m_programs.check(path);
        QCOMPARE(found.value_or(QString()), reason);
        QCOMPARE(found.has_value(), !reason.isEmpty());
        QTest::qWait(300);
        QVERIFY(recordsIn(m_dir->path()).isEmpty());
    }

    void aDeclinedConsentPromptIsSaidSo()
    {
        const QString program = m_dir->path() + QStringLiteral("/VEVEDA.exe");
        place(program, standin());
        CreateProcessStart::Roads roads;
        roads.create = [](const std::wstring &, const std::wstring &) { return 740ul; };
        roads.shell = [](const std::wstring &, const std::wstring &) { return 1223ul; }; // ERROR_CANCELLED
        const CreateProcessStart::Result result = CreateProcessStart::startMinimized(
            QDir::toNativeSeparators(program).toStdWString(), QDir::toNativeSeparators(m_dir->path()).toStdWString(), roads);
        QCOMPARE(result.error, 1223ul);
        QCOMPARE(QString::fromStdWString(result.message),
                 QStringLiteral("it must run as an administrator, and that was declined"));
    }

    // Wine without its 32-bit part refuses a 32-bit program in words that name no cause (as
    // Debian 12's wine64 without wine32 does): a stand-in gives its answer, the stand-in's bits
    // being the point.
    void aStartWineRefusesForWantOfIts32BitPartNamesThatCause_data()
    {
        QTest::addColumn<bool>("bits32");
        QTest::addColumn<unsigned long>("error");
        QTest::addColumn<bool>("named"); // the cause named, the box's headline Wine's
        QTest::newRow("a 32-bit program, ERROR_INTERNAL_ERROR") << true << 1359ul << true;
        QTest::newRow("a 32-bit program, ERROR_EXE_MACHINE_TYPE_MISMATCH") << true << 216ul << true;
        QTest::newRow("a 32-bit program, access denied: the system's words alone") << true << 5ul << false;
        QTest::newRow("a 64-bit program, ERROR_INTERNAL_ERROR: the system's words alone") << false << 1359ul << false;
    }
    void aStartWineRefusesForWantOfIts32BitPartNamesThatCause()
    {
        QFETCH(bool, bits32);
        QFETCH(unsigned long, error);
        QFETCH(bool, named);
        if (!CreateProcessStart::runsInWine())
            QSKIP("Wine's answer, under Wine alone");
        QFile file(QString::fromUtf8(bits32 ? STANDIN_BINARY : STANDIN64_BINARY));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString program = m_dir->path() + QStringLiteral("/VEVEDA.exe");
        place(program, file.readAll());
        CreateProcessStart::Roads roads;
        roads.create = [error](const std::wstring &, const std::wstring &) { return error; };
        DetachedPrograms programs(roads);
        std::optional<QString> reason;
        std::optional<Programs::Fault> fault;
        programs.start(program, [] { QFAIL("reported running"); },
                       [&](const QString &why, Programs::Fault whose) { reason = why, fault = whose; });
        QVERIFY(reason);
        // Windows' own words stay, behind the cause.
        const QString said = QStringLiteral("(error %1).").arg(error);
        QVERIFY2(reason->endsWith(said), qPrintable(*reason));
        const QString cause = QStringLiteral("VEVEDA.exe is a 32-bit Windows program and did not start: the Wine in use "
                                             "cannot run 32-bit programs (package wine32); Windows said: ");
        QVERIFY2(reason->startsWith(named ? cause : QStringLiteral("VEVEDA.exe could not be started: ")), qPrintable(*reason));
        QCOMPARE(fault, named ? Programs::Fault::Wine : Programs::Fault::Program);
    }

    void aFailedStartGivesTheSystemsReason_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<unsigned long>("error");
        QTest::newRow("no file: ERROR_FILE_NOT_FOUND") << QByteArray() << 2ul;
        QTest::newRow("not a program: ERROR_BAD_EXE_FORMAT") << QByteArray("plain text\r\n") << 193ul;
    }
    void aFailedStartGivesTheSystemsReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(unsigned long, error);
        const QString program = m_dir->path() + QStringLiteral("/VEVEDA.exe");
        if (!content.isEmpty())
            place(program, content);

        const CreateProcessStart::Result result = CreateProcessStart::startMinimized(
            QDir::toNativeSeparators(program).toStdWString(), QDir::toNativeSeparators(m_dir->path()).toStdWString());

        QCOMPARE(result.error, error);
        const QString text = QString::fromStdWString(result.message);
        QVERIFY2(!text.isEmpty() && !text.endsWith(QLatin1Char('\n')), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestCreateProcess)
#include "tst_createprocess.moc"
