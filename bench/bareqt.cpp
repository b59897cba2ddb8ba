// The peer: the least a Qt Widgets program does to show a window of the prompt's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Start Zelk MP with minimizer?"));
    window.resize(309, 52);
    window.show();
    return app.exec();
}
