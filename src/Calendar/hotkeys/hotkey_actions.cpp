#include "Calendar/hotkeys/hotkey_actions.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/hotkeys/global_hotkeys.h"
#include "Calendar/hotkeys/hotkey_host.h"
#include "Calendar/hotkeys/shortcut_table.h"
#include "platform/window_foreground.h"

#include <QApplication>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QWidget>

#include <cstdio>

namespace brindle {

namespace {

const QString DEFAULT_LOCK_KEY = QStringLiteral("Ctrl+L");

// The focus sits in the editor's inner line edit, so look up the parents too.
bool focus_in_key_sequence_edit()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QKeySequenceEdit*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

HotkeyActions::HotkeyActions(HotkeyHost& host, HotkeyPlatform platform)
    : host_(host), platform_(std::move(platform)) { }

HotkeyActions::~HotkeyActions() = default;

GlobalHotkeys& HotkeyActions::_ensure_global_hotkeys()
{
    if (!hotkeys_)
        hotkeys_ = std::make_unique<GlobalHotkeys>(platform_.hotkeys);
    return *hotkeys_;
}

bool HotkeyActions::_bind_global_file_search(const Json& seq)
{
    try {
        GlobalHotkeys& hotkeys = _ensure_global_hotkeys();
        hotkeys.unbind_name(QStringLiteral("file_search"));
        const QString text = binding_text(seq);
        if (text.isEmpty())
            return false;
        return hotkeys.bind(
            text, [this] { _on_global_file_search(); }, QStringLiteral("file_search"));
    } catch (...) {
        _log_exc(QStringLiteral("HotkeyActions._bind_global_file_search"));
        return false;
    }
}

bool HotkeyActions::_bind_global_lock(const Json& seq)
{
    lock_global_seq_.reset();
    try {
        GlobalHotkeys& hotkeys = _ensure_global_hotkeys();
        hotkeys.unbind_name(QStringLiteral("toggle_lock"));
        const QString text = binding_text(seq);
        if (text.isEmpty())
            return false;
        const auto callback = [this] { _on_global_toggle_lock(); };
        if (hotkeys.bind(text, callback, QStringLiteral("toggle_lock"))) {
            lock_global_seq_ = text;
            return true;
        }
        const QString fallback = _lock_fallback_seq(text);
        if (!fallback.isEmpty() && hotkeys.bind(fallback, callback, QStringLiteral("toggle_lock"))) {
            lock_global_seq_ = fallback;
            std::printf("%s\n",
                        QStringLiteral("锁定热键 %1 已被其它程序占用，改用系统级兜底 %2")
                            .arg(text, fallback)
                            .toUtf8()
                            .constData());
            std::fflush(stdout);
            return true;
        }
        return false;
    } catch (...) {
        _log_exc(QStringLiteral("HotkeyActions._bind_global_lock"));
        return false;
    }
}

QString HotkeyActions::_lock_fallback_seq(const QString& text)
{
    const QKeySequence seq(text, QKeySequence::PortableText);
    if (seq.count() != 1)
        return QString();
    const Qt::KeyboardModifiers mods = seq[0].keyboardModifiers();
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    const QString normal = seq.toString(QKeySequence::PortableText);
    for (const QString& prefix : {QStringLiteral("Alt+"), QStringLiteral("Ctrl+"), QStringLiteral("Shift+")}) {
        if (normal.contains(prefix))
            continue;
        const QString candidate =
            QKeySequence(prefix + normal, QKeySequence::PortableText).toString(QKeySequence::PortableText);
        if (!candidate.isEmpty() && candidate != normal)
            return candidate;
    }
    return QString();
}

QString HotkeyActions::_lock_hotkey_hint() const
{
    if (lock_global_seq_ && !lock_global_seq_->isEmpty())
        return *lock_global_seq_;
    try {
        const Json merged = merge_shortcut_config(host_.config().get("shortcuts", Json::object()));
        const QString configured = binding_text(merged["toggle_lock"]);
        return configured.isEmpty() ? DEFAULT_LOCK_KEY : configured;
    } catch (...) {
        _log_exc(QStringLiteral("HotkeyActions._lock_hotkey_hint"));
        return DEFAULT_LOCK_KEY;
    }
}

void HotkeyActions::_on_global_toggle_lock()
{
    try {
        host_.defer(
            0, [this] { host_.toggle_window_lock(); }, QStringLiteral("hotkey_lock"));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("HotkeyActions._on_global_toggle_lock"));
    }
}

void HotkeyActions::_on_global_file_search()
{
    try {
        host_.defer(
            0, [this] { _open_file_search_from_hotkey(); }, QStringLiteral("hotkey_file_search"));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("HotkeyActions._on_global_file_search"));
    }
}

void HotkeyActions::_on_double_ctrl()
{
    try {
        if (focus_in_key_sequence_edit() || QApplication::activeModalWidget())
            return;
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("HotkeyActions._on_double_ctrl.focus_in_key_sequence_edit"));
    }
    try {
        host_.defer(
            0, [this] { _open_file_search_from_hotkey(); }, QStringLiteral("dblctrl_file_search"));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("HotkeyActions._on_double_ctrl.defer"));
    }
}

void HotkeyActions::_open_file_search_from_hotkey()
{
    bool reveal = true;
    try {
        QWidget* window = host_.main_window();
        reveal = window->isMinimized() || !window->isVisible() || !window->isActiveWindow();
    } catch (...) {
        _log_exc(QStringLiteral("HotkeyActions._open_file_search_from_hotkey"));
        reveal = true;
    }
    try {
        host_.open_file_search_tool();
    } catch (...) {
        _log_exc(QStringLiteral("_open_file_search_from_hotkey"));
    }
    if (!reveal)
        return;
    try {
        host_.defer(
            REVEAL_MS, [this] { _ensure_window_visible(); }, QStringLiteral("hotkey_reveal"));
    } catch (...) {
        try {
            _ensure_window_visible();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("HotkeyActions._open_file_search_from_hotkey"));
        }
    }
}

void HotkeyActions::_ensure_window_visible()
{
    QWidget* window = host_.main_window();
    const bool minimized = window->isMinimized();
    try {
        // Only a minimised window is restored: a maximised one keeps its state.
        if (minimized)
            window->showNormal();
        else if (!window->isVisible())
            window->show();
        window->raise();
        window->activateWindow();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("HotkeyActions._ensure_window_visible.show"));
    }
    try {
        if (platform_.foreground)
            platform_.foreground->bring_to_front(quintptr(window->winId()), minimized);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("HotkeyActions._ensure_window_visible.bring_to_front"));
    }
}

} // namespace brindle
