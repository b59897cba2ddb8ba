#pragma once
// The launcher an end-to-end road runs: the build's own, or the one ORVALET_TEST_LAUNCHER
// names, so the same roads also run against the release.
#include <QString>

inline QString launcherUnderTest()
{
    return qEnvironmentVariable("ORVALET_TEST_LAUNCHER", QStringLiteral(ORVALET_BINARY));
}
