#include "desktop/windowregistry.h"

#include "desktop/placement.h"

#include <QEvent>

WindowRegistry::WindowRegistry(Placement &placement) : m_placement(placement) {}

WindowRegistry::~WindowRegistry()
{
    for (const QPointer<QWidget> &w : std::as_const(m_loaded))
        delete w.data();
}

void WindowRegistry::add(const QString &name, Create create, Load load)
{
    m_kinds.insert(name, Kind{std::move(create), std::move(load)});
}

QWidget *WindowRegistry::window(const QString &name)
{
    if (QWidget *w = m_loaded.value(name))
        return w;
    const auto found = m_kinds.constFind(name);
    if (found == m_kinds.constEnd())
        qFatal("No window is registered as \"%s\"", qPrintable(name));
    const Kind kind = *found;
    QWidget *w = kind.create();
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->installEventFilter(this);
    m_placement.centre(w);
    // Registered before its load step, which may reach other windows and come back.
    m_loaded.insert(name, w);
    kind.load(w);
    return w;
}

void WindowRegistry::wrongClass(const QString &name, const QWidget *window, const char *wanted)
{
    qFatal("The window \"%s\" is a %s, not a %s", qPrintable(name), window->metaObject()->className(),
           wanted);
}

bool WindowRegistry::isLoaded(const QString &name) const
{
    return !m_loaded.value(name).isNull();
}

void WindowRegistry::close(const QString &name)
{
    if (QWidget *w = m_loaded.value(name))
        w->close();
}

void WindowRegistry::closeAll()
{
    const auto loaded = m_loaded;
    for (const QPointer<QWidget> &w : loaded) {
        if (w)
            w->close();
    }
}

bool WindowRegistry::eventFilter(QObject *watched, QEvent *event)
{
    // Forget a window as soon as it closes, so the next use creates it afresh even
    // before the closed one is deleted; a window that refuses to close stays.
    if (event->type() == QEvent::Close) {
        watched->event(event);
        if (!event->isAccepted())
            return true;
        for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it) {
            if (it.value() == watched) {
                m_loaded.erase(it);
                break;
            }
        }
        return true; // delivered above
    }
    if (event->type() == QEvent::Show && !event->spontaneous())
        m_placement.takeKeyboard(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}
