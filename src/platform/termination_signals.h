#pragma once
// SIGTERM and SIGINT (session end, `kill`, Ctrl+C in a terminal) become a
// Qt signal on the GUI thread, so the program can close its main window in
// order instead of dying mid-write. The handler only writes one byte to a
// socket pair; everything else happens in the event loop.
#include <QObject>

class QSocketNotifier;

namespace brindle {

class TerminationSignals : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)
public:
    // Installs the signal handlers (once per process) without needing the
    // event loop: a signal from now on is kept until install() delivers it,
    // so a SIGTERM during start-up never kills the process. False when the
    // handlers cannot be set up.
    static bool catch_signals();
    // Catches the signals if not yet done and delivers them as
    // terminationRequested (also those caught before); later calls return
    // the same object.
    static TerminationSignals* install(QObject* parent);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signal_number);

private:
    explicit TerminationSignals(QObject* parent);
    void _on_readable();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace brindle
