#include "startup/displaycheck.h"

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "startup/sessionnotice.h"
#endif

#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace DisplayCheck {

namespace {
constexpr char prefix[] = "zelk-orvalet: ";

struct Held
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
QtMessageHandler s_previous = nullptr;
// The toolkit may speak from its other threads too.
std::mutex s_lock;
QList<Held> *s_held = nullptr;

// The toolkit's word on a platform plugin it tried before the one that started.
bool aboutAPluginPassedOver(const Held &held)
{
    return held.category == "qt.qpa.plugin"
        && (held.text.startsWith(QLatin1String("Could not find the Qt platform plugin"))
            || held.text.startsWith(QLatin1String("Could not load the Qt platform plugin")));
}

// Where the toolkit opens a display it may fail on.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
QString firstLine(const QString &text) { return text.section(QLatin1Char('\n'), 0, 0); }

// Why the platform plugin named in `said` would not load: the loader's own words, which name
// a library it misses. Empty where the plugin is not found or loads.
QString whyPluginWontLoad(const QString &said)
{
    static const QRegularExpression named(QStringLiteral("platform plugin \"([^\"]+)\""));
    const QRegularExpressionMatch match = named.match(said);
    if (!match.hasMatch())
        return {};
    const QString file = QStringLiteral("/libq%1.so").arg(match.captured(1));
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString &folder : std::as_const(folders)) {
        const QString path = folder + file;
        if (!QFileInfo::exists(path))
            continue;
        QLibrary plugin(path);
        if (plugin.load())
            return {};
        return plugin.errorString();
    }
    return {};
}

// A Wayland session with no X server beside it (XWayland off, or not started): the toolkit here
// speaks X alone, as the release's does.
bool waylandWithoutX()
{
    return qEnvironmentVariableIsEmpty("DISPLAY")
        && (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"));
}
constexpr char needsX[] = "the launcher needs X11, which Wayland desktops give through XWayland, and this session has none";
constexpr char noticeSummary[] = "Zelk Orvalet cannot start";
constexpr char noticeBody[] = "The launcher needs X11, which Wayland desktops give through XWayland, and this session has none.";
// Long enough for a notification service the bus must start first.
constexpr std::chrono::seconds noticeWait{3};

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock<std::mutex> guard(s_lock);
    if (type != QtFatalMsg) {
        s_held->append({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    // The toolkit's own word on the failure says why, in the same line: the display it could
    // not open, else the plugin it found but could not load, else its first word. A Wayland
    // session has it try its Wayland plugin first, and say so first.
    QString why = firstLine(s_held->isEmpty() ? text : s_held->first().text);
    bool display = false, plugin = false;
    for (const Held &held : std::as_const(*s_held)) {
        if (!display && held.text.contains(QLatin1String("could not connect to display"))) {
            display = true;
            why = firstLine(held.text);
        } else if (!display && !plugin && held.text.contains(QLatin1String("Could not load the Qt platform plugin"))) {
            plugin = true;
            why = firstLine(held.text);
        }
    }
    if (display && waylandWithoutX()) {
        // Started from a file manager, the player sees no terminal: the desktop shows it too.
        std::fprintf(stderr, "%sno display could be opened (DISPLAY=): %s\n", prefix, needsX);
        std::fflush(stderr);
        SessionNotice::show(noticeSummary, noticeBody, noticeWait);
    } else if (display) {
        std::fprintf(stderr, "%sno display could be opened (DISPLAY=%s): %s\n", prefix,
                     qgetenv("DISPLAY").constData(), why.toLocal8Bit().constData());
    } else {
        const QString loader = whyPluginWontLoad(why);
        std::fprintf(stderr, "%sthe toolkit could not start: %s%s\n", prefix, why.toLocal8Bit().constData(),
                     loader.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(firstLine(loader))));
    }
    std::fflush(stderr);
    std::_Exit(1);
}
#endif
} // namespace

QByteArray missing(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Both spellings, as the toolkit takes them.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return {};
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return {};
    }
    return QByteArray(prefix) + "no display to show the launcher on (DISPLAY is not set); start it from the desktop";
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

QByteArray launcherPlatform(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    for (const QByteArray &each : platform.split(';')) {
        if (each.split(':').first().trimmed() == "xcb")
            return {};
    }
    return platform + ";xcb";
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

// Only where a display is named by the environment; elsewhere the toolkit's own report stands.
OpeningGuard::OpeningGuard()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    s_held = new QList<Held>;
    s_previous = qInstallMessageHandler(holdOrEnd);
#endif
}

OpeningGuard::~OpeningGuard()
{
    if (!s_held)
        return;
    qInstallMessageHandler(s_previous);
    const std::lock_guard<std::mutex> guard(s_lock);
    for (const Held &held : std::as_const(*s_held)) {
        // A Wayland session has the toolkit try its Wayland plugin first, which the release
        // lacks: the player's terminal gets the launcher's own lines, not that.
        if (aboutAPluginPassedOver(held))
            continue;
        const QMessageLogContext context(held.file.constData(), held.line, held.function.constData(),
                                         held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    delete s_held;
    s_held = nullptr;
}

} // namespace DisplayCheck
