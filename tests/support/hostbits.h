#pragma once
// What the test command found this host runs (tests/helpers/hostbits.sh), for the programs it
// runs: some kernels run no 32-bit programs (ORVALET_KERNEL_RUNS_32BIT=no).
#include <QByteArray>
#include <QString>

// The Windows stand-in that plays the game and the minimizers: the 32-bit one, as the game is;
// on a kernel that runs no 32-bit programs the 64-bit one, on the roads where the game's bits do
// not matter.
inline QString windowsStandIn(const char *bits32, const char *bits64)
{
    return QString::fromUtf8(qgetenv("ORVALET_KERNEL_RUNS_32BIT") == "no" ? bits64 : bits32);
}

// The Wine that runs 64-bit Windows programs here: `wine`, or Wine's 64-bit loader itself.
inline QByteArray testWine()
{
    return qEnvironmentVariableIsEmpty("ORVALET_TEST_WINE") ? QByteArray("wine") : qgetenv("ORVALET_TEST_WINE");
}
