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
public:
    // Installs the handlers once per process; later calls return the same object.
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
