#pragma once
// The message boxes the core asks for, as the desktop shows them: Qt's, placed and with the keyboard.
#include "platform/messageboxes.h"

class Placement;

class QtMessageBoxes final : public MessageBoxes
{
public:
    // Each box goes where `placement` puts it and gets the keyboard as it shows.
    explicit QtMessageBoxes(Placement &placement) : m_placement(placement) {}
    void show(Icon icon, const QString &title, const QString &text) override;

private:
    Placement &m_placement;
};
