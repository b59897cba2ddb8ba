#include "startup/commandline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

using Action = CommandLine::Request::Action;
Q_DECLARE_METATYPE(Action)

namespace {
const QByteArray usageLine("Usage: zelk-orvalet [GAME_FOLDER]\n");

CommandLine::Request read(const QByteArrayList &arguments)
{
    QByteArrayList argv{"zelk-orvalet"};
    argv << arguments;
    std::vector<char *> pointers;
    for (QByteArray &each : argv)
        pointers.push_back(each.data());
    pointers.push_back(nullptr);
    return CommandLine::read(int(argv.size()), pointers.data());
}
} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_before;

    void place(const QString &path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    // Each test starts in a scratch folder holding a game folder "Zelk MP", one copied from a CD
    // ("cd", its game lower-cased), a game folder named like a toolkit option ("-reverse"), and
    // "Orvalet", a folder with the minimizers but no game.
    void init()
    {
        m_dir.emplace();
        m_before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        place(QStringLiteral("Zelk MP/VEVEDA.exe"));
        place(QStringLiteral("cd/veveda.exe"));
        place(QStringLiteral("-reverse/VEVEDA.exe"));
        place(QStringLiteral("Orvalet/DATA_1.zlk"));
        place(QStringLiteral("Orvalet/DATA_2.zlk"));
    }
    void cleanup()
    {
        QVERIFY(QDir::setCurrent(m_before));
        m_dir.reset();
    }

    void theArgumentsSayWhatTheLauncherDoes_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArrayList>("toolkit"); // what the toolkit is given
        QTest::addColumn<QByteArray>("text");        // whole, or its start where it ends in "..."

        const QByteArrayList none;
        const auto unknown = [](const QByteArray &option) {
            return "zelk-orvalet: unknown option " + option + " (see zelk-orvalet --help)\n" + usageLine;
        };
        QTest::newRow("no argument: the launcher's own folder") << none << Action::Run << QByteArray() << none << QByteArray();
        QTest::newRow("a game folder named") << QByteArrayList{"Zelk MP"} << Action::Run << QByteArray("Zelk MP") << none
                                              << QByteArray();
        QTest::newRow("a game folder whose game is lower-cased, as from a CD")
            << QByteArrayList{"cd"} << Action::Run << QByteArray("cd") << none << QByteArray();
        QTest::newRow("a folder without the game is refused before anything is written there")
            << QByteArrayList{"Orvalet"} << Action::Refuse << QByteArray() << none
            << QByteArray("zelk-orvalet: Orvalet is no game folder: it holds no VEVEDA.exe (see zelk-orvalet --help)\n");
        QTest::newRow("the current folder without the game likewise")
            << QByteArrayList{"."} << Action::Refuse << QByteArray() << none
            << QByteArray("zelk-orvalet: . is no game folder: it holds no VEVEDA.exe (see zelk-orvalet --help)\n");
        QTest::newRow("--version: the name and version, one line")
            << QByteArrayList{"--version"} << Action::Answer << QByteArray() << none << QByteArray("Zelk Orvalet 0.2.0\n");
        QTest::newRow("--version after a folder and a toolkit option")
            << QByteArrayList{"Zelk MP", "-platform", "xcb", "--version"} << Action::Answer << QByteArray() << none
            << QByteArray("Zelk Orvalet 0.2.0\n");
        QTest::newRow("--help: the usage, which names --version")
            << QByteArrayList{"--help"} << Action::Answer << QByteArray() << none << usageLine + "...";
        for (const QByteArray option : {"-x", "-v", "-help", "-version", "--verbose", "-platformx", "-reverse=1", "---platform"})
            QTest::addRow("the unknown option %s is refused with the usage line", option.constData())
                << QByteArrayList{option} << Action::Refuse << QByteArray() << none << unknown(option);
        QTest::newRow("an unknown option is refused even beside a game folder")
            << QByteArrayList{"Zelk MP", "-x"} << Action::Refuse << QByteArray() << none << unknown("-x");
        QTest::newRow("a toolkit option without its value is refused with the usage line")
            << QByteArrayList{"Zelk MP", "-style"} << Action::Refuse << QByteArray() << none
            << "zelk-orvalet: -style needs a value (see zelk-orvalet --help)\n" + usageLine;
        QTest::newRow("the toolkit's options go to it with their values, the folder apart")
            << QByteArrayList{"-platform", "xcb", "--style=fusion", "Zelk MP", "-reverse", "--display", ":7"} << Action::Run
            << QByteArray("Zelk MP") << QByteArrayList{"-platform", "xcb", "--style=fusion", "-reverse", "--display", ":7"}
            << QByteArray();
        QTest::newRow("a toolkit option's value is its own, not a folder")
            << QByteArrayList{"-style", "Zelk MP"} << Action::Run << QByteArray() << QByteArrayList{"-style", "Zelk MP"}
            << QByteArray();
        QTest::newRow("after --, a folder named like a toolkit option is the folder, not the toolkit's")
            << QByteArrayList{"-reverse", "--", "-reverse"} << Action::Run << QByteArray("-reverse")
            << QByteArrayList{"-reverse"} << QByteArray();
        QTest::newRow("after --, --version names a folder")
            << QByteArrayList{"--", "--version"} << Action::Refuse << QByteArray() << none
            << QByteArray("zelk-orvalet: no game folder at --version: No such file or directory (see zelk-orvalet --help)\n");
    }
    void theArgumentsSayWhatTheLauncherDoes()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(Action, action);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArrayList, toolkit);
        QFETCH(QByteArray, text);
        const CommandLine::Request request = read(arguments);
        QCOMPARE(request.action, action);
        QCOMPARE(request.folder, folder);
        if (text.endsWith("..."))
            QVERIFY2(request.text.startsWith(text.chopped(3)), request.text.constData());
        else
            QCOMPARE(request.text, text);
        if (action == Action::Run)
            QCOMPARE(request.toolkit, toolkit);
        // Nothing is written, whatever was asked.
        QCOMPARE(QDir(QStringLiteral("Orvalet")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("DATA_1.zlk"), QStringLiteral("DATA_2.zlk")}));
    }

    void theHelpNamesEveryOptionOfTheLaunchers()
    {
        const QByteArray help = read({"--help"}).text;
        for (const char *option : {"-h, --help ", "--version ", "-- "})
            QVERIFY2(help.contains(QByteArray("\n  ") + option), option);
        QCOMPARE(read({"-h"}).text, help);
    }

    // What the launcher passes on, the toolkit takes whole, in both spellings: none is left for
    // it to ignore, and none the launcher refuses is one the toolkit would have taken.
    void theToolkitTakesEveryOptionPassedOn_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            QSKIP("the toolkit's X plugin needs a display (tst_commandline_toolkit has one)");
        const QList<QByteArrayList> options{
            {"-platform", "xcb"}, {"-platformpluginpath", "/nonexistent"}, {"-platformtheme", "none"},
            {"-plugin", "none"}, {"-qwindowgeometry", "20x20+1+1"}, {"-geometry", "20x20"},
            {"-qwindowtitle", "t"}, {"-title", "t"}, {"-qwindowicon", "none.png"}, {"-icon", "none.png"},
            {"-session", "s"}, {"-style", "fusion"}, {"-stylesheet", "none.qss"}, {"-display", display},
            {"-name", "n"}, {"-visual", "33"}, {"-qmljsdebugger", "port:1"},
            {"-style=fusion"}, {"-stylesheet=none.qss"}, {"-qmljsdebugger=port:1"},
            {"-reverse"}, {"-widgetcount"}, {"-testability"}, {"-nograb"}, {"-dograb"}, {"-qdevel"}, {"-qdebug"},
        };
        for (const QByteArrayList &option : options) {
            QTest::addRow("%s", option.join(' ').constData()) << option;
            QByteArrayList twoDashes = option;
            twoDashes.first().prepend('-');
            QTest::addRow("%s", twoDashes.join(' ').constData()) << twoDashes;
        }
    }
    void theToolkitTakesEveryOptionPassedOn()
    {
        QFETCH(QByteArrayList, arguments);
        const CommandLine::Request request = read(arguments);
        QCOMPARE(request.action, Action::Run);
        QCOMPARE(request.toolkit, arguments);

        QStringList toolkit;
        for (const QByteArray &each : request.toolkit)
            toolkit << QString::fromLocal8Bit(each);
        QProcess started;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // X, as players have it
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        started.setProcessEnvironment(environment);
        started.start(QStringLiteral(TOOLKIT_TAKES), toolkit);
        QVERIFY(started.waitForFinished(30000));
        const QByteArray said = started.readAllStandardError(); // the toolkit's own warnings, shown on a failure
        QVERIFY2(started.exitStatus() == QProcess::NormalExit && started.exitCode() == 0, said.constData());
        QCOMPARE(started.readAllStandardOutput(), QByteArray()); // nothing left over
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
