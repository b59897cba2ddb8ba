#pragma once
// Each window exists at most once and is reached by its name; closing one destroys it.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class Placement;

// A window's name together with its class, so every use of the name gets that class.
template<class W>
struct WindowKey
{
    QString name;
};

class WindowRegistry final : public QObject
{
public:
    using Create = std::function<QWidget *()>;
    using Load = std::function<void(QWidget *)>;

    // Each window goes where `placement` puts it and gets the keyboard as it shows.
    explicit WindowRegistry(Placement &placement);
    ~WindowRegistry() override;

    // `create` builds the window, `load` runs its load step once it is registered.
    void add(const QString &name, Create create, Load load);

    template<class W>
    void add(const WindowKey<W> &key, std::function<W *()> create)
    {
        add(key.name, [create] { return static_cast<QWidget *>(create()); },
            [](QWidget *w) { static_cast<W *>(w)->load(); });
    }

    // The loaded window, or a new hidden one whose load step has run. An unknown name, or a
    // window of another class than the key's, is a fault in the launcher: it aborts.
    QWidget *window(const QString &name);
    template<class W>
    W *window(const WindowKey<W> &key)
    {
        QWidget *w = window(key.name);
        W *typed = qobject_cast<W *>(w);
        if (!typed)
            wrongClass(key.name, w, W::staticMetaObject.className());
        return typed;
    }

    bool isLoaded(const QString &name) const;
    template<class W>
    bool isLoaded(const WindowKey<W> &key) const { return isLoaded(key.name); }
    void close(const QString &name);
    template<class W>
    void close(const WindowKey<W> &key) { close(key.name); }
    void closeAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[noreturn]] static void wrongClass(const QString &name, const QWidget *window, const char *wanted);

    struct Kind { Create create; Load load; };
    Placement &m_placement;
    QHash<QString, Kind> m_kinds;
    QHash<QString, QPointer<QWidget>> m_loaded;
};
