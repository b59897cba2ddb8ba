#pragma once
// The Windows stand-in that plays the game and the minimizers: the 32-bit one, as the game is;
// where the test command found a kernel that runs no 32-bit programs (ORVALET_KERNEL_RUNS_32BIT=no,
// tests/helpers/hostbits.sh), the 64-bit one, on the roads where the game's bits do not matter.
#include <QByteArray>
#include <QString>

inline QString windowsStandIn(const char *bits32, const char *bits64)
{
    return QString::fromUtf8(qgetenv("ORVALET_KERNEL_RUNS_32BIT") == "no" ? bits64 : bits32);
}
