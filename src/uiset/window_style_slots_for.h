#pragma once
// WindowStyleSlots over any object that has the window's style handlers
// under their own names, such as the window's StyleChangeHandlers.
#include "uiset/ui_set_host.h"

namespace brindle {

template <class Handlers> class WindowStyleSlotsFor final : public WindowStyleSlots {
public:
    explicit WindowStyleSlotsFor(Handlers& h) : h_(h) { }

    void _on_window_alpha_changed(int v, QLabel* l) override { h_._on_window_alpha_changed(v, l); }
    void _on_title_bg_changed(QAbstractButton* b, QWidget* d) override { h_._on_title_bg_changed(b, d); }
    void _on_title_bg_alpha_changed(int v, QLabel* l) override { h_._on_title_bg_alpha_changed(v, l); }
    void _on_right_bg_changed(QAbstractButton* b, QWidget* d) override { h_._on_right_bg_changed(b, d); }
    void _on_right_bg_alpha_changed(int v, QLabel* l) override { h_._on_right_bg_alpha_changed(v, l); }
    void _on_week_bg_changed(QAbstractButton* b, QWidget* d) override { h_._on_week_bg_changed(b, d); }
    void _on_week_bg_alpha_changed(int v, QLabel* l) override { h_._on_week_bg_alpha_changed(v, l); }
    void _on_today_bg_changed(QAbstractButton* b, QWidget* d) override { h_._on_today_bg_changed(b, d); }
    void _on_today_bg_alpha_changed(int v, QLabel* l) override { h_._on_today_bg_alpha_changed(v, l); }
    void _on_popup_bg_changed(QAbstractButton* b, QWidget* d) override { h_._on_popup_bg_changed(b, d); }
    void _on_popup_bg_alpha_changed(int v, QLabel* l) override { h_._on_popup_bg_alpha_changed(v, l); }
    void _on_grid_width_changed(QSpinBox* s) override { h_._on_grid_width_changed(s); }
    void _on_size_changed(const QString& p, int v) override { h_._on_size_changed(p, v); }
    void _on_weight_changed(const QString& p, const QString& w) override { h_._on_weight_changed(p, w); }
    void _on_text_alpha_change(const QString& p, int v) override { h_._on_text_alpha_change(p, v); }
    void _on_mark_holiday_bg_changed() override { h_._on_mark_holiday_bg_changed(); }
    void _on_mark_workday_bg_changed() override { h_._on_mark_workday_bg_changed(); }
    void _on_mark_bg_alpha_changed(int v, QLabel* l) override { h_._on_mark_bg_alpha_changed(v, l); }
    void _on_mark_size_changed(int v, QLabel* l) override { h_._on_mark_size_changed(v, l); }
    void _on_mark_radius_changed(int v, QLabel* l) override { h_._on_mark_radius_changed(v, l); }

private:
    Handlers& h_;
};

} // namespace brindle
