// Writes the setting through the launcher's own writer, again and again, for the tests that
// run many writers at once or kill one part-way.
// Usage: settingwriter DIR COUNT TEXT [TEXT...]   (the texts take turns)
#include "platform/platformerror.h"
#include "setting/versionsetting.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: settingwriter DIR COUNT TEXT [TEXT...]\n", stderr);
        return 2;
    }
    const QString dir = args.at(1);
    const int count = args.at(2).toInt();
    const QStringList texts = args.mid(3);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        try {
            VersionSetting::write(dir, texts.at(i % texts.size()));
        } catch (const PlatformError &error) {
            std::fprintf(stderr, "%s\n", error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
