#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class LaunchSequence;
class Platform;
namespace Ui { class LaunchPrompt; }

// The first window: asks whether to start the game with the minimizer for the stored
// Windows family, shows the launch that "Yes" begins, and holds the current version for every
// window.
// It and the help dialog use each other through the registry (the reload sets the dialog's
// boxes, creating it hidden; the dialog's OK reloads the prompt). A separate owner of the version
// would still have to reach both windows, so it would move that knot rather than undo it.
class LaunchPrompt final : public QWidget
{
    Q_OBJECT

public:
    explicit LaunchPrompt(Platform &platform, QWidget *parent = nullptr);
    ~LaunchPrompt() override;

    void load();
    // The platform's first showing, which a first run has called off.
    void showAtStart();

    // Reads the settings file into the current version and updates the caption and the
    // help dialog's boxes; throws PlatformError when the file cannot be read.
    void reload();
    void reload(const QString &captionText);

    QString currentVersion() const;
    QStringList statusLines() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void yesClicked();
    void noClicked();
    void helpMarkClicked();
    void firstRun();
    // One status line of the launch, under the ones before it.
    void print(const QString &line);
    void clearStatus();

    std::unique_ptr<Ui::LaunchPrompt> ui;
    Platform &m_platform;
    LaunchSequence *m_launch;
    QStringList m_status;
    bool m_helpMarkVisited = false;
    bool m_firstRunTaken = false;
};
