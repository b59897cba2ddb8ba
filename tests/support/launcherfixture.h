#pragma once
#include "support/testlauncher.h"

#include <QObject>
#include <QTest>

#include <memory>

// What the window tests start from: an empty game folder, the launcher not started yet. A
// test class adds to that start in arrange() and undoes what it set up outside the launcher
// in tidy(). A test fails when it leaves a window open.
class LauncherFixture : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<TestLauncher> t;

    virtual void arrange() {}
    virtual void tidy() {}

private slots:
    void init()
    {
        t = std::make_unique<TestLauncher>();
        arrange();
    }
    void cleanup()
    {
        tidy();
        t.reset();
        QVERIFY2(visibleWindows().isEmpty(), qPrintable(visibleWindows()));
    }
};
