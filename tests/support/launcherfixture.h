#pragma once
#include "support/testlauncher.h"

#include <QObject>
#include <QTest>

#include <memory>

// What most window tests start from: an empty game folder, the launcher not started yet.
// A test fails when it leaves a window open.
class LauncherFixture : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<TestLauncher> t;

private slots:
    void init() { t = std::make_unique<TestLauncher>(); }
    void cleanup()
    {
        t.reset();
        QVERIFY2(visibleWindows().isEmpty(), qPrintable(visibleWindows()));
    }
};
