#include "Calendar/hotkeys/shortcut_bindings.h"

#include "Calendar/core/config.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/hotkeys/dbl_ctrl_filter.h"
#include "Calendar/hotkeys/dbl_ctrl_hook.h"
#include "Calendar/hotkeys/global_hotkeys.h"
#include "Calendar/hotkeys/hotkey_actions.h"
#include "Calendar/hotkeys/hotkey_host.h"
#include "Calendar/hotkeys/shortcut_settings_opener.h"
#include "Calendar/hotkeys/shortcut_table.h"
#include "Calendar/hotkeys/unclaimed_esc_filter.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace brindle {

namespace {

QString window_slot(const char* name)
{
    return QStringLiteral("BrindleCalendarApp.%1").arg(QLatin1String(name));
}

} // namespace

ShortcutBindings::ShortcutBindings(HotkeyHost& host, HotkeyPlatform platform, QObject* parent)
    : QObject(parent), host_(host), actions_(std::make_unique<HotkeyActions>(host, std::move(platform)))
{
    opener_ = std::make_unique<ShortcutSettingsOpener>(
        host, [this] { return shortcut_config(); }, [this] { apply_shortcuts(); },
        [this] { return system_wide_available(); }, [this] { actions_->_ensure_global_hotkeys().unbind_all(); });
}

ShortcutBindings::~ShortcutBindings()
{
    // The application and the back ends keep plain pointers to our filters.
    unbind_all_and_detach();
    uninstall_dblctrl_hook();
    remove_dblctrl_filter();
    delete esc_filter_;
}

ShortcutBindings::State ShortcutBindings::state() const
{
    return {
        .shortcuts = shortcut_qobjs_, .dblctrl_filter = dblctrl_filter_.data(), .dblctrl_hook = dblctrl_hook_.get()};
}

void ShortcutBindings::setup_shortcuts()
{
    shortcut_qobjs_.clear();
    dblctrl_filter_ = nullptr;
    if (!esc_filter_)
        esc_filter_ = new UnclaimedEscFilter(
            host_.main_window(),
            safe_slot(QStringLiteral("ShortcutBindings.on_esc_pressed"), [this] { on_esc_pressed(); }));
    apply_shortcuts();
}

Json ShortcutBindings::shortcut_config() const
{
    try {
        return merge_shortcut_config(host_.config().get("shortcuts", Json::object()));
    } catch (...) {
        _log_exc(QStringLiteral("ShortcutBindings.shortcut_config"));
        return shortcut_defaults();
    }
}

void ShortcutBindings::_bind(const Json& value, std::function<void()> slot, const QString& slot_name)
{
    const QString text = binding_text(value);
    if (text.isEmpty())
        return;
    try {
        auto* shortcut = new QShortcut(QKeySequence(text, QKeySequence::PortableText), host_.main_window());
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, shortcut, safe_slot(slot_name, std::move(slot)));
        shortcut_qobjs_.append(shortcut);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ShortcutBindings._bind"));
    }
}

void ShortcutBindings::apply_shortcuts()
{
    const Json merged = shortcut_config();
    HotkeyActions& actions = *actions_;

    for (const QPointer<QShortcut>& shortcut : shortcut_qobjs_) {
        if (!shortcut)
            continue;
        shortcut->setEnabled(false);
        shortcut->deleteLater();
    }
    shortcut_qobjs_.clear();

    try {
        actions._ensure_global_hotkeys().unbind_all();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ShortcutBindings.apply_shortcuts._ensure_global_hotkeys"));
    }

    const QString lock_text = binding_text(merged["toggle_lock"]);
    const bool lock_global = actions._bind_global_lock(merged["toggle_lock"]);
    if (!lock_global || actions.lock_global_seq().value_or(QString()) != lock_text)
        _bind(
            merged["toggle_lock"], [this] { host_.toggle_window_lock(); }, window_slot("toggle_window_lock"));

    _bind(
        merged["open_settings"], [this] { host_.show_settings_menu(); }, window_slot("show_settings_menu"));
    _bind(
        merged["quit"], [this] { host_.main_window()->close(); }, window_slot("close"));

    const QString search_text = binding_text(merged["open_file_search"]);
    bool clash = false;
    if (!search_text.isEmpty()) {
        for (const char* other : {"toggle_lock", "open_settings", "quit"}) {
            if (search_text.compare(binding_text(merged[other]), Qt::CaseInsensitive) == 0)
                clash = true;
        }
    }
    if (clash || !actions._bind_global_file_search(merged["open_file_search"]))
        _bind(
            merged["open_file_search"], [this] { host_.open_file_search_tool(); },
            window_slot("_open_file_search_tool"));

    remove_dblctrl_filter();
    if (json_truth(merged["file_search_dblctrl"])) {
        const auto on_gesture = [this] { actions_->_on_double_ctrl(); };
        try {
            if (!dblctrl_hook_) {
                dblctrl_hook_ = std::make_unique<DblCtrlHook>(on_gesture, actions.platform().raw_keys);
                dblctrl_hook_->set_count_injected(actions.platform().count_injected_keys);
            }
            dblctrl_hook_->install();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("ShortcutBindings.apply_shortcuts.dblctrl_hook"));
        }
        try {
            if (QCoreApplication::instance()) {
                dblctrl_filter_ = new DblCtrlFilter(on_gesture, {}, this);
                QCoreApplication::instance()->installEventFilter(dblctrl_filter_);
            }
        } catch (...) {
            _log_exc(QStringLiteral("ShortcutBindings.apply_shortcuts.dblctrl_filter"));
            dblctrl_filter_ = nullptr;
        }
    } else {
        uninstall_dblctrl_hook();
    }

    apply_tool_tips(merged);
}

void ShortcutBindings::apply_tool_tips(const Json& merged)
{
    try {
        if (QWidget* lock = host_.lock_button()) {
            const QString key = binding_text(merged["toggle_lock"]);
            lock->setToolTip(key.isEmpty() ? QStringLiteral("锁定/解锁窗口位置（未绑定快捷键）")
                                           : QStringLiteral("锁定/解锁窗口位置 (%1)").arg(key));
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ShortcutBindings.apply_tool_tips.lock_button"));
    }
    try {
        if (QWidget* settings = host_.settings_button()) {
            const QString key = binding_text(merged["open_settings"]);
            settings->setToolTip(key.isEmpty() ? QStringLiteral("设置菜单（未绑定快捷键）")
                                               : QStringLiteral("设置菜单 (%1)").arg(key));
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ShortcutBindings.apply_tool_tips.settings_button"));
    }
    try {
        if (QWidget* search = host_.search_tool_button()) {
            QStringList hints;
            if (json_truth(merged["file_search_dblctrl"]))
                hints << QStringLiteral("双击 Ctrl");
            const QString key = binding_text(merged["open_file_search"]);
            if (!key.isEmpty())
                hints << key;
            search->setToolTip(hints.isEmpty()
                                   ? QStringLiteral("打开文件搜索工具")
                                   : QStringLiteral("打开文件搜索工具（%1）").arg(hints.join(QStringLiteral(" / "))));
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ShortcutBindings.apply_tool_tips.search_tool_button"));
    }
}

void ShortcutBindings::on_esc_pressed()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible()) {
            dialog->reject();
            return;
        }
    }
    host_.set_user_minimized(true);
    QWidget* window = host_.main_window();
    if (json_truth(host_.config().get("window_locked")))
        window->hide();
    else
        window->showMinimized();
}

void ShortcutBindings::show_shortcut_settings()
{
    opener_->show_shortcut_settings();
}

void ShortcutBindings::show_shortcuts_help()
{
    opener_->show_shortcuts_help();
}

QString ShortcutBindings::_lock_hotkey_hint() const
{
    return actions_->_lock_hotkey_hint();
}

bool ShortcutBindings::system_wide_available() const
{
    return actions_->platform().system_wide_available();
}

void ShortcutBindings::unbind_all_and_detach()
{
    if (GlobalHotkeys* hotkeys = actions_->hotkeys()) {
        hotkeys->unbind_all();
        hotkeys->detach_filter();
    }
}

void ShortcutBindings::uninstall_dblctrl_hook()
{
    if (!dblctrl_hook_)
        return;
    try {
        dblctrl_hook_->uninstall();
    } catch (...) {
        _log_exc(QStringLiteral("ShortcutBindings.uninstall_dblctrl_hook"));
    }
    dblctrl_hook_.reset();
}

void ShortcutBindings::remove_dblctrl_filter()
{
    if (!dblctrl_filter_)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(dblctrl_filter_);
    dblctrl_filter_->deleteLater();
    dblctrl_filter_ = nullptr;
}

} // namespace brindle

#include "moc_shortcut_bindings.cpp"
