#pragma once
// A private connection to the X server, owned by the GUI thread, whose events
// are read whenever its socket turns readable. It stays apart from Qt's own
// connection, so grabs and event selections made here never disturb Qt.
#include <QByteArray>
#include <QObject>

#include <functional>

struct _XDisplay;
union _XEvent;
class QSocketNotifier;

namespace brindle {

class X11EventConnection : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11EventConnection)
public:
    using Handler = std::function<void(union _XEvent& event)>;

    // `display_name` empty: the DISPLAY of the environment. A connection
    // that cannot be opened leaves display() null.
    explicit X11EventConnection(const QByteArray& display_name = {}, QObject* parent = nullptr);
    ~X11EventConnection() override;

    struct _XDisplay* display() const { return display_; }
    unsigned long root() const { return root_; }

    void set_handler(Handler handler) { handler_ = std::move(handler); }

    // Runs `requests`, waits for the server to process them and tells
    // whether none of them failed. Errors of other connections keep going to
    // the handler installed before.
    bool run_checked(const std::function<void()>& requests);

    // Reads every event already received, on a later turn of the event loop
    // (a round trip may have queued some without the socket turning
    // readable).
    void drain_later();

private:
    void drain();

    struct _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    Handler handler_;
};

} // namespace brindle
