#pragma once
#include <QDialog>

#include <memory>

class Platform;
class StoredChoice;
class WindowRegistry;
namespace Ui { class HelpDialog; }

// Tells what the launcher is, credits the two minimizers and lets the player switch between them.
class HelpDialog final : public QDialog
{
    Q_OBJECT

public:
    HelpDialog(Platform &platform, WindowRegistry &windows, StoredChoice &choice, QWidget *parent = nullptr);
    ~HelpDialog() override;

    void load();
    void setVisible(bool visible) override;

    bool check1() const;
    bool check2() const;
    void setCheck1(bool checked);
    void setCheck2(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Choice { None, Win9x, WinNt };

    // The form is built when the dialog is first shown: most runs never open it, and the
    // prompt must be on screen at once.
    void buildForm();
    void choose(Choice choice);
    void okClicked();

    std::unique_ptr<Ui::HelpDialog> ui;
    Platform &m_platform;
    WindowRegistry &m_windows;
    StoredChoice &m_stored;
    // The boxes' state, hidden form or not; the boxes only show it.
    Choice m_choice = Choice::None;
};
