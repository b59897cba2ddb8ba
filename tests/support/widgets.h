#pragma once
// Small helpers for looking into the launcher's windows by their control names.
#include <QMetaObject>
#include <QRect>
#include "launch/steptimer.h"
#include <QWidget>

template<class W = QWidget>
W *control(QWidget *window, const char *name)
{
    return window ? window->findChild<W *>(QString::fromLatin1(name)) : nullptr;
}

// One tick of a launcher timer, as if its interval had run out.
inline void tick(StepTimer *timer)
{
    QMetaObject::invokeMethod(timer, "timeout");
}

// Twips, the unit the forms were laid out in, to pixels.
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0));
}
