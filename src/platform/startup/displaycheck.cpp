/*
 * Turns a start without a usable display into one line of explanation. missing() judges by
 * arguments and environment alone, and an empty result means no objection. While an OpeningGuard
 * lives, the toolkit's messages collect in a shared static list; a fatal one ends the process with
 * status 1, otherwise the destructor replays them in order.
 */
#include "platform/startup/displaycheck.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DisplayCheck {

namespace {
constexpr char prefix[] = "orvalet: ";

struct Held
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
// Qt's handler is a plain function pointer without user data, so its state must be static.
QtMessageHandler s_previous = nullptr;
QList<Held> *s_held = nullptr;

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // The toolkit's first word on it says why, in the same line.
        const QString why = (s_held->isEmpty() ? text : s_held->first().text).section(QLatin1Char('\n'), 0, 0);
        std::fprintf(stderr, "%sno display could be opened (DISPLAY=%s): %s\n", prefix,
                     qgetenv("DISPLAY").constData(), why.toLocal8Bit().constData());
        std::fflush(stderr);
        // Qt would abort once a fatal message's handler returned; _Exit may leave streams
        // unflushed, hence the fflush before it.
        std::_Exit(1);
    }
    s_held->append({type, context.file, context.function, context.category, context.line, text});
}
} // namespace

QByteArray missing(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return {};
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // "offscreen" passes here, while "xcb;wayland" goes on to the display variables, since only
    // the start is compared.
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
    // Restored before the replay, or each message would come back to holdOrEnd and grow the list
    // being walked.
    qInstallMessageHandler(s_previous);
    for (const Held &held : std::as_const(*s_held)) {
        const QMessageLogContext context(held.file.constData(), held.line, held.function.constData(),
                                         held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    delete s_held;
    s_held = nullptr;
}

} // namespace DisplayCheck
