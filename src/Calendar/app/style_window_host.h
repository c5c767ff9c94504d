#pragma once
// What the window's styling needs of it: its widgets and settings, the
// start-up and closing flags, and the window calls the style dialog's
// entries make.
// The window implements it.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;
class QStackedWidget;
class QWidget;

namespace brindle {

class Config;
class WindowConfig;
struct MainWindowWidgets;

class StyleWindowHost {
public:
    virtual ~StyleWindowHost() = default;
    virtual QWidget* main_window() = 0;
    virtual Config& config() = 0;
    virtual WindowConfig& window_config() = 0;
    // The window's own widgets that the styles reach.
    virtual MainWindowWidgets style_widgets() const = 0;
    // The tools view's frame: its tab buttons, the left bar's toggle and the
    // page stack (null until the tools view is first needed).
    virtual QList<QPushButton*> tools_tab_buttons() const = 0;
    virtual QPushButton* tools_left_toggle() const = 0;
    virtual QStackedWidget* tools_stack() const = 0;
    // Tool page `index` once built; null before that.
    virtual QWidget* _tool_page(int index) const = 0;
    // The built tool pages off screen, by slot.
    virtual QList<int> hidden_tool_pages() const = 0;
    // Takes hidden tool page `index` out of the window, its slot kept, until
    // it is put back or next shown; a large page goes, and comes back, in
    // steps: each is true while steps of that page remain.
    virtual bool set_tool_page_aside_step(int index) = 0;
    virtual bool put_tool_page_back_step(int index) = 0;
    virtual bool is_closing() const = 0;
    virtual bool in_startup() const = 0;
    virtual void _defer(double ms, std::function<void()> fn, const QString& key) = 0;
    virtual void update_maximize_button() = 0;
    virtual void _update_login_button() = 0;
    virtual void _apply_tool_customization() = 0;
    // False when the entry could not be changed.
    virtual bool on_auto_start_toggled(bool checked) = 0;
    // The settings menu's check mark of the entry.
    virtual void set_auto_start_mark(bool checked) = 0;
    virtual bool set_app_icon(const QString& path) = 0;
    virtual void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                             std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent,
                             bool rate_limit) = 0;
};

} // namespace brindle
