#pragma once
#include "setting/storedchoice.h"

#include <QObject>

class Platform;
class WindowRegistry;

// The launcher's windows over one stored choice: it puts them in the registry, hands each the
// choice and keeps the help dialog's boxes on it, so no window reaches into another.
class Launcher final : public QObject
{
    Q_OBJECT

public:
    Launcher(Platform &platform, WindowRegistry &windows);

    StoredChoice &choice() { return m_choice; }
    // Creates the prompt, runs its load step and shows it unless a first run took over.
    void start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followInHelpBoxes(const QString &version);

    Platform &m_platform;
    WindowRegistry &m_windows;
    StoredChoice m_choice;
};
