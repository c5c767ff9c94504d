#pragma once
// The one application object of the program. Its dispatch refuses a missing
// receiver and turns an exception escaping any event handler or slot into a
// crash-log entry, so that one faulty handler cannot end the process.
#include "Calendar/core/notify_guard.h"

#include <QApplication>

namespace brindle {

class SafeApp : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SafeApp)
public:
    SafeApp(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    NotifyGuard guard_;
};

} // namespace brindle
