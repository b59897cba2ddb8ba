// Every text in the three windows fits its control, overlaps no other text and is drawn with
// the launcher's own faces, and every control has a name for assistive tools. Run at several
// scale factors (QT_SCALE_FACTOR), and on desktops with other fonts or none (FONTCONFIG_FILE).
#include "support/expectedtexts.h"
#include "support/launcherfixture.h"
#include "support/widgets.h"
#include "gui/helpdialog.h"
#include "gui/launchprompt.h"
#include "gui/versionselection.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QRawFont>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

namespace {
// Where a control's text is drawn, in its parent's coordinates; empty when it has none.
QRect inkOf(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty())
            return {};
        const QRect area = label->contentsRect().translated(label->pos());
        if (label->wordWrap())
            return QRect(area.topLeft(), QSize(area.width(), label->heightForWidth(label->width())));
        const QFontMetrics m(label->font());
        return QRect(area.topLeft(), QSize(m.horizontalAdvance(label->text()), m.height()));
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        // The indicator and the text beside it, without the focus frame's margin.
        const int height = QFontMetrics(w->font()).height();
        return QRect(w->x(), w->y() + (w->height() - height) / 2, w->sizeHint().width(), height);
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        const QFontMetrics m(button->font());
        const QSize text(m.horizontalAdvance(button->text()), m.height());
        return QRect(button->geometry().center() - QPoint(text.width() / 2, text.height() / 2), text);
    }
    return {};
}

// Whether `font` draws with the face built in as `resource`, not a system face of that name:
// the face's header, which holds its checksum and dates, is that file's.
bool drawsWith(const QFont &font, const QString &resource)
{
    QFile file(QStringLiteral(":/fonts/") + resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = QRawFont(file.readAll(), 12).fontTable("head");
    return !head.isEmpty() && QRawFont::fromFont(font).fontTable("head") == head;
}

QString describe(QWidget *w, const QRect &r)
{
    return QStringLiteral("%1: text %2x%3 at %4,%5 in %6x%7 at %8,%9")
        .arg(w->objectName()).arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y())
        .arg(w->width()).arg(w->height()).arg(w->x()).arg(w->y());
}
} // namespace

class TestAppearance : public LauncherFixture
{
    Q_OBJECT

private:
    // The window to look at, open and laid out, with `page` of the help dialog showing.
    QWidget *open(const QString &window, int page)
    {
        QWidget *w = nullptr;
        if (window == QLatin1String("main")) {
            t->writeSettings(Expected::storedNt);
            t->start();
            w = t->prompt();
        } else if (window == QLatin1String("selectwinver")) {
            t->start();
            w = t->loaded(WindowNames::selection);
        } else {
            t->writeSettings(Expected::storedNt);
            t->start();
            w = t->windows.window(WindowNames::help);
            w->show();
            control<QTabWidget>(w, "SSTab1")->setCurrentIndex(page);
        }
        return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
    }
    // The controls a player can see: shown and inside the window.
    static QList<QWidget *> seen(QWidget *window)
    {
        QList<QWidget *> result;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisibleTo(window) && !w->objectName().startsWith(QLatin1String("qt_"))
                && window->rect().intersects(QRect(w->mapTo(window, QPoint(0, 0)), w->size())))
                result << w;
        }
        return result;
    }

private slots:
    void windows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("page");
        QTest::newRow("the launch prompt") << "main" << -1;
        QTest::newRow("the version selection") << "selectwinver" << -1;
        QTest::newRow("the help dialog's first tab") << "frmAbout" << 0;
        QTest::newRow("the help dialog's 95/98/Me tab") << "frmAbout" << 1;
        QTest::newRow("the help dialog's 2000/NT/XP tab") << "frmAbout" << 2;
    }

    void everyTextFitsAndNoneOverlaps_data() { windows_data(); }
    void everyTextFitsAndNoneOverlaps()
    {
        QFETCH(QString, window);
        QFETCH(int, page);
        QWidget *w = open(window, page);
        QVERIFY(w);
        const QList<QWidget *> controls = seen(w);
        for (QWidget *c : controls) {
            const QRect ink = inkOf(c);
            if (ink.isEmpty())
                continue;
            QVERIFY2(c->geometry().contains(ink), qPrintable(QStringLiteral("cut off: ") + describe(c, ink)));
            for (QWidget *other : controls) {
                if (other == c || other->parentWidget() != c->parentWidget())
                    continue;
                const QRect otherInk = inkOf(other);
                QVERIFY2(otherInk.isEmpty() || !ink.intersects(otherInk),
                         qPrintable(QStringLiteral("overlap: ") + describe(c, ink) + QStringLiteral(" and ") + describe(other, otherInk)));
            }
        }
    }

    // Whatever the desktop's fonts: a face of its own would draw other widths, and none at all
    // boxes instead of letters.
    void everyTextIsDrawnWithTheShippedFaces_data() { windows_data(); }
    void everyTextIsDrawnWithTheShippedFaces()
    {
        QFETCH(QString, window);
        QFETCH(int, page);
        const QString sans = QStringLiteral("LiberationSans-Regular.ttf");
        QWidget *w = open(window, page);
        QVERIFY(w);
        // The window's own font: the lines the prompt prints after "Yes" are drawn in it.
        QVERIFY(drawsWith(w->font(), sans));
        QCOMPARE(w->font().pointSize(), 8);
        for (QWidget *c : seen(w)) {
            if (auto *readme = qobject_cast<QTextBrowser *>(c)) {
                for (QTextBlock b = readme->document()->begin(); b.isValid(); b = b.next()) {
                    for (auto f = b.begin(); !f.atEnd(); ++f) {
                        const QFont font = f.fragment().charFormat().font();
                        const QString face = QStringLiteral("LiberationSerif-%1.ttf")
                                                 .arg(font.bold()     ? QStringLiteral("Bold")
                                                      : font.italic() ? QStringLiteral("Italic")
                                                                      : QStringLiteral("Regular"));
                        // A blank between blocks takes the view's own font, a shipped face too.
                        const bool blank = f.fragment().text().trimmed().isEmpty();
                        QVERIFY2(drawsWith(font, face) || (blank && drawsWith(font, sans)),
                                 qPrintable(c->objectName() + QStringLiteral(": ") + f.fragment().text()
                                            + QStringLiteral(" in ") + QFontInfo(font).family()));
                    }
                }
            } else if (!inkOf(c).isEmpty()) {
                QVERIFY2(drawsWith(c->font(), sans),
                         qPrintable(c->objectName() + QStringLiteral(" in ") + QFontInfo(c->font()).family()));
            }
        }
        // The message boxes, which take the application's font.
        QVERIFY(drawsWith(QApplication::font("QMessageBox"), sans));
        QCOMPARE(QApplication::font("QMessageBox").pointSize(), 9);
    }

    void everyControlHasAName_data() { windows_data(); }
    void everyControlHasAName()
    {
        QFETCH(QString, window);
        QFETCH(int, page);
        QWidget *w = open(window, page);
        QVERIFY(w);
        for (QWidget *c : seen(w)) {
            if (!qobject_cast<QAbstractButton *>(c) && !qobject_cast<QLabel *>(c) && c->focusPolicy() == Qt::NoFocus)
                continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(c->objectName()));
        }
        if (window == QLatin1String("main")) {
            QAccessibleInterface *mark = QAccessible::queryAccessibleInterface(control(w, "Label2"));
            QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Help"));
        }
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
