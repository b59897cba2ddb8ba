#include "gui/versionselection.h"
#include "ui_versionselection.h"

#include "desktop/fonts.h"
#include "gui/texts.h"
#include "gui/windownames.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "setting/storedchoice.h"
#include "setting/versionsetting.h"

#include <QCloseEvent>
#include <QKeyEvent>

VersionSelection::VersionSelection(Platform &platform, WindowRegistry &windows, StoredChoice &choice, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::VersionSelection>()),
      m_platform(platform),
      m_windows(windows),
      m_choice(choice)
{
    ui->setupUi(this);
    Fonts::resolveForm(this);
    setFixedSize(size());
    // Storing no family at all would leave the launcher nothing to start.
    ui->Command1->setEnabled(false);
    ui->Option1->setFocus();
    ui->Option1->installEventFilter(this);
    ui->Option2->installEventFilter(this);

    connect(ui->Option1, &QRadioButton::toggled, this, &VersionSelection::optionChosen);
    connect(ui->Option2, &QRadioButton::toggled, this, &VersionSelection::optionChosen);
    connect(ui->Command1, &QPushButton::clicked, this, &VersionSelection::confirmClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &VersionSelection::quitClicked);
}

VersionSelection::~VersionSelection() = default;

bool VersionSelection::eventFilter(QObject *watched, QEvent *event)
{
    // An arrow moves to the other option and selects it, as in an option group anywhere on the
    // desktop; Qt's own arrows only move the focus while neither option is selected.
    if (event->type() == QEvent::KeyPress && (watched == ui->Option1 || watched == ui->Option2)) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            QRadioButton *other = watched == ui->Option1 ? ui->Option2 : ui->Option1;
            other->setFocus(Qt::OtherFocusReason);
            other->setChecked(true);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VersionSelection::optionChosen()
{
    ui->Command1->setEnabled(ui->Option1->isChecked() || ui->Option2->isChecked());
}

void VersionSelection::confirmClicked()
{
    m_platform.guard([this] {
        try {
            if (ui->Option1->isChecked()) {
                ui->Label1->setText(VersionSetting::win9x);
                m_platform.message(MessageBoxes::Icon::Information, Texts::warningTitle,
                                   Texts::win9xWarning);
            }
            if (ui->Option2->isChecked())
                ui->Label1->setText(VersionSetting::winNt);
            m_choice.write(ui->Label1->text());
            m_platform.message(MessageBoxes::Icon::Information, Texts::messageTitle, Texts::saved);
        } catch (const PlatformError &error) {
            // Nothing was stored: stay, so the player can mend the folder and confirm again.
            m_platform.message(MessageBoxes::Icon::Critical, Texts::messageTitle, Texts::reinstall, error.reason());
            return;
        }

        // The prompt is loaded first, as its load step reads the choice too.
        QWidget *prompt = m_windows.window(WindowNames::prompt.name);
        try {
            m_choice.reload(ui->Label1->text());
        } catch (const PlatformError &) {
            m_platform.message(MessageBoxes::Icon::Critical, Texts::messageTitle, Texts::reinstall);
            // Once more without a net: a second failure goes to the default error report.
            m_choice.reload(ui->Label1->text());
        }
        prompt->show();
        m_confirmed = true;
        close();
    });
}

void VersionSelection::quitClicked()
{
    m_platform.end(0);
}

void VersionSelection::closeEvent(QCloseEvent *event)
{
    // No close button either; a window manager that closes it anyway means "Quit".
    if (!m_confirmed && !m_platform.hasEnded())
        m_platform.end(0);
    QWidget::closeEvent(event);
}
