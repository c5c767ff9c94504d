#pragma once
// The guarded event dispatch behind SafeApp::notify, kept apart from the
// application object so that it can be exercised in a process that already
// has one.
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

class QObject;
class QEvent;

namespace brindle {

class NotifyGuard {
public:
    using Dispatch = std::function<bool(QObject*, QEvent*)>;

    // A missing receiver is refused: a note (at most five per receiver type)
    // and false. Otherwise `base` dispatches; an exception escaping it is
    // logged under "notify:<receiver type>.<event type>" and gives false.
    bool dispatch(QObject* receiver, QEvent* event, const Dispatch& base);

    // How many dispatches were refused for a receiver type name.
    int ghost_count(const QString& type_name) const;

private:
    bool refuse(QEvent* event);

    mutable std::mutex lock_;
    QHash<QString, int> ghost_notify_count_;
};

} // namespace brindle
