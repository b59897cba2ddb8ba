// Not a target, a yardstick: the bare Qt window with the prompt's two buttons, to tell what
// showing any text at all costs in Qt from what the launcher itself adds.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Start Zelk MP with minimizer?"));
    window.resize(309, 52);
    auto *yes = new QPushButton(QStringLiteral("Yes"), &window);
    yes->setGeometry(15, 15, 97, 19);
    auto *no = new QPushButton(QStringLiteral("No"), &window);
    no->setGeometry(159, 15, 97, 19);
    window.show();
    return app.exec();
}
