#pragma once
// Modal message boxes, as the core asks for them: an interface that the desktop's boxes
// implement (desktop/qtmessageboxes.h) and tests answer.
#include <QString>

class MessageBoxes
{
public:
    enum class Icon { Information, Critical };

    virtual ~MessageBoxes() = default;
    // Returns once the player has dismissed the box.
    virtual void show(Icon icon, const QString &title, const QString &text) = 0;
};
