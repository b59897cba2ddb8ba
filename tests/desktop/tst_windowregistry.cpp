// A wrong window name or class is a fault in the launcher and must stop it in every build, not
// only where assertions are compiled in. Each case aborts a child process (see support/fatal.h).
#include "desktop/placement.h"
#include "desktop/windowregistry.h"
#include "support/fatal.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestWindowRegistry : public QObject
{
    Q_OBJECT

private slots:
    void aWrongWindowNameOrClassAborts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("a name nothing is registered as")
            << QStringLiteral("frmAbuot") << QStringLiteral("No window is registered as \"frmAbuot\"");
        QTest::newRow("a window of another class than asked for")
            << QStringLiteral("label") << QStringLiteral("The window \"label\" is a QLabel, not a QPushButton");
    }
    void aWrongWindowNameOrClassAborts()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Placement placement;
        WindowRegistry windows(placement);
        windows.add(QStringLiteral("label"), [] { return new QLabel; }, [](QWidget *) {});
        QVERIFY(windows.window(QStringLiteral("label")));
        const WindowKey<QPushButton> key{name};
        QCOMPARE(fatalMessageOf([&] { windows.window(key); }), message);
        // The right class by the right name is still found.
        QVERIFY(windows.window(WindowKey<QLabel>{QStringLiteral("label")}));
    }
};

QTEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
