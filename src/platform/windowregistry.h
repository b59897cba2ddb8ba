#pragma once
// Each window exists at most once and is reached by its name; closing one destroys it.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class WindowRegistry final : public QObject
{
public:
    using Create = std::function<QWidget *()>;
    using Load = std::function<void(QWidget *)>;

    ~WindowRegistry() override;

    // `create` builds the window, `load` runs its load step once it is registered.
    void add(const QString &name, Create create, Load load);

    template<class W>
    void add(const QString &name, std::function<W *()> create)
    {
        add(name, [create] { return static_cast<QWidget *>(create()); },
            [](QWidget *w) { static_cast<W *>(w)->load(); });
    }

    // The loaded window, or a new hidden one whose load step has run.
    QWidget *window(const QString &name);
    template<class W>
    W *window(const QString &name) { return static_cast<W *>(window(name)); }

    bool isLoaded(const QString &name) const;
    void close(const QString &name);
    void closeAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kind { Create create; Load load; };
    QHash<QString, Kind> m_kinds;
    QHash<QString, QPointer<QWidget>> m_loaded;
};
