#include "Calendar/hotkeys/dbl_ctrl_hook.h"

#include "Calendar/core/crash_log.h"
#include "platform/raw_key_feed.h"

namespace brindle {

static_assert(DblCtrlHook::VK_CONTROL == raw_vk::CONTROL && DblCtrlHook::VK_LCONTROL == raw_vk::LCONTROL
              && DblCtrlHook::VK_RCONTROL == raw_vk::RCONTROL);

DblCtrlHook::DblCtrlHook(std::function<void()> callback, std::shared_ptr<RawKeyFeed> feed,
                         DblCtrlRecognizer::Clock clock, QObject* parent)
    : QObject(parent), cb_(std::move(callback)), feed_(std::move(feed)), state_(std::move(clock))
{
}

DblCtrlHook::~DblCtrlHook()
{
    uninstall();
}

bool DblCtrlHook::feed(const QString& kind, unsigned vk)
{
    try {
        const bool ctrl = vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL;
        if (kind == QLatin1String("down")) {
            if (ctrl)
                state_.ctrl_down();
            else
                state_.other_down();
            return false;
        }
        if (!ctrl || !state_.ctrl_up())
            return false;
        if (cb_)
            cb_();
        return true;
    } catch (...) {
        _log_exc(QStringLiteral("DblCtrlHook.feed"));
        return false;
    }
}

void DblCtrlHook::hook_proc(const RawKeyEvent& event)
{
    try {
        if (event.injected && !count_injected_)
            return;
        feed(event.down ? QStringLiteral("down") : QStringLiteral("up"), event.vk);
    } catch (...) {
        _log_exc(QStringLiteral("DblCtrlHook.hook_proc"));
    }
}

bool DblCtrlHook::install()
{
    if (installed_)
        return true;
    try {
        installed_ = feed_ && feed_->install([this](const RawKeyEvent& event) { hook_proc(event); });
    } catch (...) {
        _log_exc(QStringLiteral("DblCtrlHook.install"));
        installed_ = false;
    }
    return installed_;
}

void DblCtrlHook::uninstall()
{
    if (installed_ && feed_) {
        try {
            feed_->uninstall();
        } catch (...) {
            _log_exc(QStringLiteral("DblCtrlHook.uninstall"));
        }
    }
    installed_ = false;
}

} // namespace brindle

#include "moc_dbl_ctrl_hook.cpp"
