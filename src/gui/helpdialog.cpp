#include "gui/helpdialog.h"
#include "ui_helpdialog.h"

#include "desktop/fonts.h"
#include "gui/helptexts.h"
#include "gui/texts.h"
#include "gui/windownames.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "setting/storedchoice.h"
#include "setting/versionsetting.h"

#include <QFile>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {
// The readmes are built into the launcher: one missing is a fault of the build, which the
// tests that open the dialog then report, rather than an empty tab.
QString resourceText(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The resource %s is missing from the build", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// A readme with the shipped face for the family its style names.
QString readme(const QString &name)
{
    const QString times = QStringLiteral("Times New Roman");
    return resourceText(name).replace(u'\'' + times + u'\'', u'\'' + Fonts::resolvedFamily(times) + u'\'');
}

// The texts were written for a narrower font than most desktops have; a slightly smaller
// size keeps each inside its room: the label's height for wrapped text, `width` otherwise.
void shrinkToFit(QLabel *label, int width)
{
    QFont font = label->font();
    auto fits = [&] {
        if (label->wordWrap())
            return label->heightForWidth(label->width()) <= label->height();
        return QFontMetrics(font).horizontalAdvance(label->text()) <= width;
    };
    while (!fits() && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        label->setFont(font);
    }
}
} // namespace

HelpDialog::HelpDialog(Platform &platform, WindowRegistry &windows, StoredChoice &choice, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_platform(platform),
      m_windows(windows),
      m_stored(choice)
{
    setFixedSize(382, 237); // the form's size, so the dialog is placed right before it is built
}

void HelpDialog::buildForm()
{
    // The readmes' faces, which nothing before this dialog needs.
    Fonts::addHelpFaces();
    ui = std::make_unique<Ui::HelpDialog>();
    ui->setupUi(this);
    Fonts::resolveForm(this);
    setFixedSize(size());

    for (QLabel *label : {ui->lblTitle, ui->lblDescription, ui->lblDisclaimer}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }

    QFont boxFont(QStringLiteral("Arial Narrow"));
    boxFont.setPointSizeF(8.25);
    boxFont = Fonts::resolved(boxFont);
    ui->Check1->setFont(boxFont);
    ui->Check2->setFont(boxFont);

    const AppInfo &info = m_platform.info();
    ui->lblVersion->setText(QStringLiteral("Version ") + info.versionText());
    ui->lblTitle->setText(info.title);
    ui->lblDescription->setText(HelpTexts::description(info.contact));
    ui->lblDisclaimer->setText(HelpTexts::disclaimer());
    shrinkToFit(ui->lblDescription, ui->lblDescription->width());
    // The readme notes run up to their tab's check box.
    shrinkToFit(ui->Label3, ui->Check1->x() - ui->Label3->x() - 2);
    shrinkToFit(ui->Label4, ui->Check2->x() - ui->Label4->x() - 2);
    ui->Label1->setText(HelpTexts::credit9x);
    ui->Label6->setText(HelpTexts::creditNt);
    ui->RichTextBox1->setHtml(readme(QStringLiteral(":/readme-95.html")));
    ui->RichTextBox2->setHtml(readme(QStringLiteral(":/readme-2000.html")));
    // Set here rather than in the form: chaining the tab control to a control on one of its
    // own pages tears Qt's focus chain apart.
    setTabOrder(ui->cmdOK, ui->SSTab1);
    setTabOrder(ui->RichTextBox1, ui->RichTextBox2);
    setTabOrder(ui->RichTextBox2, ui->Check1);
    setTabOrder(ui->Check1, ui->Check2);
    ui->cmdOK->setFocus();

    choose(m_choice);
    connect(ui->Check1, &QCheckBox::toggled, this, &HelpDialog::setCheck1);
    connect(ui->Check2, &QCheckBox::toggled, this, &HelpDialog::setCheck2);
    connect(ui->cmdOK, &QPushButton::clicked, this, &HelpDialog::okClicked);
}

void HelpDialog::setVisible(bool visible)
{
    if (visible && !ui)
        buildForm();
    QDialog::setVisible(visible);
}

HelpDialog::~HelpDialog() = default;

void HelpDialog::load()
{
    // The version and title labels are filled in when the form is built.
    setWindowTitle(QStringLiteral("About ") + m_platform.info().title);
}

bool HelpDialog::check1() const { return m_choice == Choice::Win9x; }
bool HelpDialog::check2() const { return m_choice == Choice::WinNt; }

// The box rule: once either box is set, exactly one is checked; clearing it checks the other.
void HelpDialog::setCheck1(bool checked)
{
    if (checked)
        choose(Choice::Win9x);
    else if (m_choice == Choice::Win9x)
        choose(Choice::WinNt);
}

void HelpDialog::setCheck2(bool checked)
{
    if (checked)
        choose(Choice::WinNt);
    else if (m_choice == Choice::WinNt)
        choose(Choice::Win9x);
}

void HelpDialog::choose(Choice choice)
{
    m_choice = choice;
    if (!ui)
        return;
    const QSignalBlocker block1(ui->Check1);
    const QSignalBlocker block2(ui->Check2);
    ui->Check1->setChecked(choice == Choice::Win9x);
    ui->Check2->setChecked(choice == Choice::WinNt);
}

void HelpDialog::keyPressEvent(QKeyEvent *event)
{
    // OK is the cancel button too: Esc presses it rather than closing without a word.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HelpDialog::okClicked()
{
    // Held apart from `this`: the dialog may be closed part-way through.
    Platform &platform = m_platform;
    WindowRegistry &windows = m_windows;
    StoredChoice &stored = m_stored;
    const bool use9x = check1();
    const bool useNt = check2();
    platform.guard([&platform, &windows, &stored, use9x, useNt, this] {
        // The prompt is loaded first, as its load step reads the choice too.
        QWidget *prompt = windows.window(WindowNames::prompt.name);
        const QString version = stored.version();

        if (use9x && version == VersionSetting::win9x) {
            // Nothing to change: the dialog goes before the confirmation. The reload below
            // brings up a fresh hidden one with both boxes clear, so nothing is written.
            close();
        } else {
            // The ticked family wherever it is not the stored one: also where the stored text
            // names neither (edited by hand, a Unix line end), or "saved" would be no true word.
            QString choice;
            if (useNt && version != VersionSetting::winNt)
                choice = VersionSetting::winNt;
            if (use9x && version != VersionSetting::win9x)
                choice = VersionSetting::win9x;
            if (!choice.isEmpty()) {
                try {
                    stored.write(choice);
                } catch (const PlatformError &error) {
                    // The old choice still stands; keep the dialog so the player can retry.
                    platform.message(MessageBoxes::Icon::Critical, Texts::messageTitle, Texts::reinstall,
                                     error.reason());
                    return;
                }
            }
        }

        try {
            stored.reload();
            platform.message(MessageBoxes::Icon::Information, Texts::messageTitle, Texts::saved);
            prompt->show();
            windows.close(WindowNames::help);
        } catch (const PlatformError &) {
            platform.message(MessageBoxes::Icon::Critical, Texts::messageTitle, Texts::reinstall);
        }
    });
}
