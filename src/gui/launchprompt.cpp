#include "gui/launchprompt.h"
#include "ui_launchprompt.h"

#include "desktop/fonts.h"
#include "gui/texts.h"
#include "gui/windownames.h"
#include "launch/launchsequence.h"
#include "launch/launchtexts.h"
#include "platform/platform.h"
#include "platform/platformerror.h"
#include "setting/storedchoice.h"
#include "setting/versionsetting.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

namespace {
const QString minimizer9x = QStringLiteral("/Orvalet/DATA_1.zlk");
const QString minimizerNt = QStringLiteral("/Orvalet/DATA_2.zlk");
const QChar helpMarkHover(0x00BF); // ¿
} // namespace

LaunchPrompt::LaunchPrompt(Platform &platform, WindowRegistry &windows, StoredChoice &choice, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::LaunchPrompt>()),
      m_platform(platform),
      m_windows(windows),
      m_choice(choice),
      m_launch(new LaunchSequence(platform, this))
{
    ui->setupUi(this);
    Fonts::resolveForm(this);
    setFixedSize(size());
    setMouseTracking(true);
    ui->Command1->setFocus();
    ui->Label2->installEventFilter(this);

    // The "?" mark is for the pointer; F1 opens the help dialog from the keyboard.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { m_platform.guard([this] { helpMarkClicked(); }); });

    connect(&m_choice, &StoredChoice::changed, this, &LaunchPrompt::showVersion);
    connect(ui->Command1, &QPushButton::clicked, this, &LaunchPrompt::yesClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &LaunchPrompt::noClicked);
    connect(m_launch, &LaunchSequence::printed, this, &LaunchPrompt::print);
    connect(m_launch, &LaunchSequence::cleared, this, &LaunchPrompt::clearStatus);
    connect(m_launch, &LaunchSequence::wineSettingUp, this, &LaunchPrompt::keepClearOfWinesBox);
    connect(m_launch, &LaunchSequence::finished, this, [this](int status) { m_platform.end(status); });
}

LaunchPrompt::~LaunchPrompt() = default;

void LaunchPrompt::load()
{
    try {
        m_choice.reload();
    } catch (const PlatformError &) {
        // No readable settings file yet: a first run.
        firstRun();
        return;
    }
    if (m_choice.version().isEmpty())
        firstRun();
}

void LaunchPrompt::showAtStart()
{
    if (!m_firstRunTaken)
        show();
}

void LaunchPrompt::warmUp()
{
    m_launch->warmUp();
}

void LaunchPrompt::showVersion(const QString &version, const QString &caption)
{
    ui->Label1->setText(version); // the form's own view of it
    setWindowTitle(Texts::promptCaptionFor(caption));
}

void LaunchPrompt::firstRun()
{
    m_firstRunTaken = true;
    m_platform.message(MessageBoxes::Icon::Information, Texts::messageTitle, Texts::welcome);
    hide();
    m_windows.window(WindowNames::selection.name)->show();
}

void LaunchPrompt::yesClicked()
{
    if (m_launch->hasBegun())
        return;
    m_platform.guard([this] {
        const QString version = m_choice.version();
        QString line, minimizer;
        if (version == VersionSetting::win9x) {
            line = Texts::loadingWin9x;
            minimizer = minimizer9x;
        } else if (version == VersionSetting::winNt) {
            line = Texts::loadingWinNt;
            minimizer = minimizerNt;
        } else {
            // Neither family is known, so there is no minimizer to start: let the player pick
            // one instead of leaving a window with nothing to press.
            firstRun();
            return;
        }
        // From here the sequence runs to its end: no key or click may press a hidden button,
        // and the keyboard focus leaves them for the window itself.
        for (QPushButton *button : {ui->Command1, ui->Command2}) {
            button->setEnabled(false);
            button->hide();
        }
        setFocus();
        m_launch->begin(minimizer, line);
    });
}

void LaunchPrompt::noClicked()
{
    if (!m_launch->hasBegun())
        m_platform.end(0);
}

void LaunchPrompt::helpMarkClicked()
{
    QWidget *help = m_windows.window(WindowNames::help.name);
    help->show();
    help->raise();
    help->activateWindow();
}

void LaunchPrompt::print(const QString &line)
{
    m_status << line;
    // Painted lines are invisible to a screen reader: the window's description carries them
    // too, as a status label's text would, and a change of it is announced.
    setAccessibleDescription(m_status.join(QLatin1Char('\n')));
    update();
}

// Wine centres its "being updated" box on the primary monitor, over the centred prompt: the
// prompt goes up to a quarter of its monitor's free height, above the box however Wine scales it,
// so that the set-up's line stays in sight the whole time.
void LaunchPrompt::keepClearOfWinesBox()
{
    if (!screen())
        return;
    const QRect free = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    move(frame.left(), free.top() + free.height() / 4 - frame.height() / 2);
}

void LaunchPrompt::clearStatus()
{
    m_status.clear();
    update();
}

void LaunchPrompt::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_status.isEmpty())
        return;
    QPainter painter(this);
    const QFontMetrics metrics(font());
    int baseline = metrics.ascent();
    for (const QString &line : std::as_const(m_status)) {
        painter.drawText(0, baseline, line);
        baseline += metrics.lineSpacing();
    }
}

void LaunchPrompt::mouseMoveEvent(QMouseEvent *event)
{
    if (m_helpMarkVisited)
        ui->Label2->setText(QStringLiteral("?"));
    QWidget::mouseMoveEvent(event);
}

bool LaunchPrompt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Label2) {
        if (event->type() == QEvent::MouseMove) {
            ui->Label2->setText(helpMarkHover);
            m_helpMarkVisited = true;
            return true; // the window's own pointer-move would turn the mark straight back
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && ui->Label2->rect().contains(mouse->position().toPoint()))
                m_platform.guard([this] { helpMarkClicked(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LaunchPrompt::closeEvent(QCloseEvent *event)
{
    // The prompt has no close button; a window manager that closes it anyway means "No",
    // except once the launch has begun, which runs to its end.
    if (m_launch->hasBegun() && !m_platform.hasEnded()) {
        event->ignore();
        return;
    }
    if (!m_platform.hasEnded())
        m_platform.end(0);
    QWidget::closeEvent(event);
}
