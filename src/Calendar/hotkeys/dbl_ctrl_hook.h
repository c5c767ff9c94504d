#pragma once
// The system-wide double-Ctrl detector: it watches the desktop's raw key feed
// (keys typed into any program, also while the main window is minimised) and
// calls its callback on the gesture. The callback runs inside the feed's
// dispatch and must only schedule work.
#include "Calendar/hotkeys/dbl_ctrl_recognizer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace brindle {

class RawKeyFeed;
struct RawKeyEvent;

class DblCtrlHook : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DblCtrlHook)
public:
    static constexpr double WINDOW = DblCtrlRecognizer::WINDOW;
    // Either Ctrl key counts: the generic code and the left and right ones.
    static constexpr unsigned VK_CONTROL = 0x11;
    static constexpr unsigned VK_LCONTROL = 0xA2;
    static constexpr unsigned VK_RCONTROL = 0xA3;

    DblCtrlHook(std::function<void()> callback, std::shared_ptr<RawKeyFeed> feed, DblCtrlRecognizer::Clock clock = {},
                QObject* parent = nullptr);
    ~DblCtrlHook() override;

    // One key event: `kind` "down", anything else counts as "up". True when
    // it completed the gesture and the callback (if any) returned normally.
    bool feed(const QString& kind, unsigned vk);

    // True when the feed is (already or now) delivering to this detector.
    bool install();
    void uninstall();
    bool installed() const { return installed_; }

    // Keys synthesised by other programs (XTEST on X11) neither count nor
    // disturb the state, unless this is switched on.
    void set_count_injected(bool on) { count_injected_ = on; }

    DblCtrlRecognizer& recognizer() { return state_; }

private:
    void hook_proc(const RawKeyEvent& event);

    std::function<void()> cb_;
    std::shared_ptr<RawKeyFeed> feed_;
    DblCtrlRecognizer state_;
    bool installed_ = false;
    bool count_injected_ = false;
};

} // namespace brindle
