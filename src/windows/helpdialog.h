#pragma once
#include <QDialog>

#include <memory>

class Platform;
namespace Ui { class HelpDialog; }

// Tells what the launcher is, credits the two minimizers and lets the player switch between them.
class HelpDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(Platform &platform, QWidget *parent = nullptr);
    ~HelpDialog() override;

    void load();
    void setVisible(bool visible) override;

    bool check1() const;
    bool check2() const;
    void setCheck1(bool checked);
    void setCheck2(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The form is built when the dialog is first shown: most runs never open it, and the
    // launcher must be on screen at once.
    void buildForm();
    void check1Changed(bool checked);
    void check2Changed(bool checked);
    void okClicked();
    void placeTabContents();

    std::unique_ptr<Ui::HelpDialog> ui;
    Platform &m_platform;
    // The boxes' states until the form is built.
    bool m_check1 = false;
    bool m_check2 = false;
    bool m_tabContentsPlaced = false;
};
