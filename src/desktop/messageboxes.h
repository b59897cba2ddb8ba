#pragma once
// Modal message boxes, behind an interface so tests can answer them.
#include <QString>

class Placement;

class MessageBoxes
{
public:
    enum class Icon { Information, Critical };

    virtual ~MessageBoxes() = default;
    // Returns once the player has dismissed the box.
    virtual void show(Icon icon, const QString &title, const QString &text) = 0;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    // Each box goes where `placement` puts it and gets the keyboard as it shows.
    explicit QtMessageBoxes(Placement &placement) : m_placement(placement) {}
    void show(Icon icon, const QString &title, const QString &text) override;

private:
    Placement &m_placement;
};
