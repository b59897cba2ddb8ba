#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class LaunchSequence;
class Platform;
class StoredChoice;
class WindowRegistry;
namespace Ui { class LaunchPrompt; }

// The first window: asks whether to start the game with the minimizer for the stored
// Windows family and shows the launch that "Yes" begins. Its caption follows the stored choice.
class LaunchPrompt final : public QWidget
{
    Q_OBJECT

public:
    LaunchPrompt(Platform &platform, WindowRegistry &windows, StoredChoice &choice, QWidget *parent = nullptr);
    ~LaunchPrompt() override;

    void load();
    // The platform's first showing, which a first run has called off.
    void showAtStart();
    // Brings up what the launch will wait for while the player reads (LaunchSequence::warmUp).
    void warmUp();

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
    void showVersion(const QString &version, const QString &caption);
    void firstRun();
    // One status line of the launch, under the ones before it.
    void print(const QString &line);
    void clearStatus();
    void keepClearOfWinesBox();

    std::unique_ptr<Ui::LaunchPrompt> ui;
    Platform &m_platform;
    WindowRegistry &m_windows;
    StoredChoice &m_choice;
    LaunchSequence *m_launch;
    QStringList m_status;
    bool m_helpMarkVisited = false;
    bool m_firstRunTaken = false;
};
