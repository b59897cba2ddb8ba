#pragma once
#include <QWidget>

#include <memory>

class Platform;
class StoredChoice;
class WindowRegistry;
namespace Ui { class VersionSelection; }

// Asks a first-time player for their Windows family and stores it.
class VersionSelection final : public QWidget
{
    Q_OBJECT

public:
    VersionSelection(Platform &platform, WindowRegistry &windows, StoredChoice &choice, QWidget *parent = nullptr);
    ~VersionSelection() override;

    void load() {}

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void confirmClicked();
    void quitClicked();
    void optionChosen();

    std::unique_ptr<Ui::VersionSelection> ui;
    Platform &m_platform;
    WindowRegistry &m_windows;
    StoredChoice &m_choice;
    bool m_confirmed = false;
};
