#pragma once
// The styling half of the main window: style sheets built from the
// appearance settings, the painted title-bar icons, the application font,
// the change slots of single style settings, the tool accent colour, the
// settings menu and the style settings dialog. The window owns one UiSet and
// reaches it through this class; UiSet reaches the window through UiSetHost.
#include "Calendar/core/widgets/tool_page_style.h"
#include "uiset/staged_restyle.h"
#include "uiset/ui_set_host.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QMenu;

namespace brindle {

class UiSet {
public:
    explicit UiSet(UiSetHost& host);

    UiSetHost& host() { return host_; }

    static constexpr int _UI_FONT_SWEEP_CHUNK = 150;

    // --- application font ---
    QFont _ui_base_qfont() const;
    void _apply_global_ui_font(bool force = false);
    void _apply_global_ui_font_sweep();
    void _apply_text_style(const QString& prefix, const QString& font_family, int font_size,
                           const QString& font_weight);
    bool font_sweep_pending() const { return ui_font_sweep_old_.has_value(); }
    int font_sweep_index() const { return ui_font_sweep_idx_; }

    // --- whole-window restyle ---
    void apply_styles();
    void _apply_tools_styles();
    // The restyle a change of the user's runs: `parts` (RestylePart flags)
    // over turns of their own, with the hidden tool pages set aside.
    void restyle(unsigned parts, std::function<void()> done = {}) { staged_restyle_.request(parts, std::move(done)); }

    // --- accent colours ---
    QColor _tools_accent_color() const;
    // The accent where it reads on the window ground, else white or black.
    QColor _tools_page_text_color() const;
    QString _mk_icon_color() const;
    QString _tools_cmd_btn_style() const;
    QString _tools_nav_btn_style() const;
    // What the tool pages restyle themselves from.
    ToolPageStyle _tool_page_style() const;
    // Colour for a change percentage (text, number or null); nullopt for none.
    std::optional<QString> _mk_pct_color(const Json& pct) const;

    // --- change slots of single settings ---
    void _choose_text_color(const QString& prefix, QPushButton* btn);
    void _on_bg_color_changed(QPushButton* btn, QWidget* dialog);
    void _on_cal_bg_changed(QPushButton* btn, QWidget* dialog);
    void _on_grid_color_changed(QPushButton* btn, QWidget* dialog);
    void _on_cal_bg_alpha_changed(int val, QLabel* label);
    void _on_icon_button_size_changed(QSpinBox* spin);
    void _on_font_changed(const QString& prefix, const QString& font_family);
    void _on_mark_font_changed(const QFont& font);
    void _on_mark_font_size_changed(int size);
    void _on_mark_font_weight_changed(const QString& weight);
    void _on_mark_text_color_changed();
    // The reminder pop-up's font and text colour. No control calls them (the
    // text tab's pop-up row uses _on_font_changed and _choose_text_color);
    // they store the setting only, and the pop-up shows it when it next opens.
    void _on_popup_font_changed(const QString& font_family);
    void _on_popup_text_color_changed(QPushButton* btn);

    // --- title-bar icons and button sizes ---
    double _icon_dpr() const;
    int _icon_btn_d() const;
    int _btn_d() const;
    int _settings_btn_d() const;
    QIcon create_gear_icon(const QColor& color, int size = 28) const;
    QIcon create_status_dot_icon(const QColor& fill, const QColor& border, int size = 30) const;
    QIcon create_lock_icon(const QColor& color, bool locked = true, int size = 24) const;
    QIcon create_minimize_icon(const QColor& color, int size = 30) const;
    QIcon create_maximize_icon(const QColor& color, int size = 30) const;
    QIcon create_restore_icon(const QColor& color, int size = 30) const;
    QIcon create_close_icon(const QColor& color, int size = 30) const;

    // --- settings menu and style dialog ---
    void show_settings_menu();
    void _show_settings_menu_now();
    void open_style_settings();
    void _open_style_settings_dialog();

    // How the settings menu is run; tests replace the modal popup.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& global_pos)>;
    void set_menu_runner(MenuRunner runner) { menu_runner_ = std::move(runner); }

private:
    // Stores a style setting; its file is written off the GUI thread and a
    // failure is told in a box.
    void store_setting(const std::string& key, Json value);
    // Colour dialog over `parent` for one colour setting; true when stored.
    bool choose_area_color(const char* key, QPushButton* btn, QWidget* dialog);

    UiSetHost& host_;
    std::optional<std::pair<QString, int>> ui_font_sweep_old_;
    QFont ui_font_sweep_target_;
    int ui_font_sweep_idx_ = 0;
    MenuRunner menu_runner_;
    StagedRestyle staged_restyle_;
};

} // namespace brindle
