#pragma once
// The low-level key feed on an X11 display: XInput 2 raw key events selected
// on the root window, which report every key of every keyboard whichever
// window has the focus, without taking any key away. Keys sent through the
// XTEST extension (xdotool and the like) are marked injected.
#include "platform/raw_key_feed.h"

#include <QByteArray>
#include <QObject>

union _XEvent;

namespace brindle {

class X11EventConnection;

class X11RawKeyFeed final : public QObject, public RawKeyFeed {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11RawKeyFeed)
public:
    explicit X11RawKeyFeed(const QByteArray& display_name = {}, QObject* parent = nullptr);
    ~X11RawKeyFeed() override;

    bool available() const override { return xi_opcode_ >= 0; }
    bool install(Procedure procedure) override;
    void uninstall() override;

private:
    bool select_raw_keys(bool on);
    int xtest_keyboard() const;
    void on_event(union _XEvent& event);

    X11EventConnection* connection_;
    int xi_opcode_ = -1;
    int xtest_device_ = -1;
    Procedure procedure_;
};

} // namespace brindle
