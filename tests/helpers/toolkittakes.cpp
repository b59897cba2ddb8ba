// Starts the toolkit with the arguments given and prints, one a line, those it left: the ones
// it does not take as its own options.
#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
