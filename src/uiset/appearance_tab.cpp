#include "uiset/appearance_tab.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace brindle {
namespace {

using ColorSlot = std::function<void(QPushButton*, QWidget*)>;
using AlphaSlot = std::function<void(int, QLabel*)>;

} // namespace

AppearanceTab::AppearanceTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    auto* app_layout = new QGridLayout(this);
    app_layout->setSpacing(15);
    Config& cfg = ctx_.host.host_config();
    WindowStyleSlots& win_slots = ctx_.host.style_slots();
    UiSet& ui = ctx_.ui;
    QWidget* dialog = ctx_.dialog;

    auto make_group = [&](const char* title, int row, int column) {
        auto* group = new QGroupBox(QString::fromUtf8(title));
        set_widget_style_sheet(group, ctx_.groupbox_style);
        auto* form = new QFormLayout(group);
        app_layout->addWidget(group, row, column);
        return form;
    };
    auto colour_button = [&](QFormLayout* form, const char* label, const char* key, const char* name,
                             const ColorSlot& slot) {
        auto* btn = new QPushButton(QStringLiteral("选择颜色"));
        btn->setObjectName(QString::fromLatin1(name));
        set_widget_style_sheet(btn, ctx_._swatch(key));
        connect(btn, &QPushButton::clicked, this, [btn, dialog, slot] { slot(btn, dialog); });
        form->addRow(QString::fromUtf8(label), btn);
    };
    // The value sits beside the slider so the chosen opacity can be read.
    auto alpha_slider = [&](QFormLayout* form, const char* key, const char* name, const AlphaSlot& slot) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QString::fromLatin1(name));
        slider->setRange(0, 255);
        const long long stored = loose_int(cfg.get(key)).value_or(255);
        slider->setValue(static_cast<int>(std::clamp<long long>(stored, 0, 255)));
        auto* value_label = new QLabel(QString::number(stored));
        value_label->setObjectName(QString::fromLatin1(name) + QStringLiteral("_label"));
        value_label->setMinimumWidth(28);
        connect(slider, &QSlider::valueChanged, this, [value_label, slot](int v) { slot(v, value_label); });
        auto* row = new QHBoxLayout;
        row->addWidget(slider, 1);
        row->addWidget(value_label);
        form->addRow(QStringLiteral("透明度:"), row);
    };

    {
        QFormLayout* form = make_group("窗口背景", 0, 0);
        colour_button(form, "背景颜色:", "window_bg_color", "bg_btn",
                      [&ui](QPushButton* b, QWidget* d) { ui._on_bg_color_changed(b, d); });
        alpha_slider(form, "window_alpha", "alpha_slider",
                     [&win_slots](int v, QLabel* l) { win_slots._on_window_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("标题栏背景", 0, 1);
        colour_button(form, "背景颜色:", "title_bg_color", "title_bg_btn",
                      [&win_slots](QPushButton* b, QWidget* d) { win_slots._on_title_bg_changed(b, d); });
        alpha_slider(form, "title_bg_alpha", "title_bg_alpha_slider",
                     [&win_slots](int v, QLabel* l) { win_slots._on_title_bg_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("标题栏按钮", 0, 2);
        auto* spin = new QSpinBox;
        spin->setObjectName(QStringLiteral("icon_size_spin"));
        spin->setRange(16, 48);
        spin->setSuffix(QStringLiteral(" px"));
        spin->setValue(static_cast<int>(loose_int(cfg.get("icon_button_size", 30)).value_or(30)));
        connect(spin, &QSpinBox::valueChanged, this, [&ui, spin](int) { ui._on_icon_button_size_changed(spin); });
        form->addRow(QStringLiteral("设置图标大小:"), spin);
    }
    {
        QFormLayout* form = make_group("右边栏背景", 1, 0);
        colour_button(form, "背景颜色:", "right_bg_color", "right_bg_btn",
                      [&win_slots](QPushButton* b, QWidget* d) { win_slots._on_right_bg_changed(b, d); });
        alpha_slider(form, "right_bg_alpha", "right_bg_alpha_slider",
                     [&win_slots](int v, QLabel* l) { win_slots._on_right_bg_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("星期背景", 1, 1);
        colour_button(form, "背景颜色:", "week_bg_color", "week_bg_btn",
                      [&win_slots](QPushButton* b, QWidget* d) { win_slots._on_week_bg_changed(b, d); });
        alpha_slider(form, "week_bg_alpha", "week_bg_alpha_slider",
                     [&win_slots](int v, QLabel* l) { win_slots._on_week_bg_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("日历背景", 2, 0);
        colour_button(form, "背景颜色:", "calendar_bg_color", "cal_bg_btn",
                      [&ui](QPushButton* b, QWidget* d) { ui._on_cal_bg_changed(b, d); });
        alpha_slider(form, "calendar_bg_alpha", "cal_bg_alpha_slider",
                     [&ui](int v, QLabel* l) { ui._on_cal_bg_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("当天背景", 2, 1);
        colour_button(form, "背景颜色:", "today_bg_color", "today_bg_btn",
                      [&win_slots](QPushButton* b, QWidget* d) { win_slots._on_today_bg_changed(b, d); });
        alpha_slider(form, "today_bg_alpha", "today_bg_alpha_slider",
                     [&win_slots](int v, QLabel* l) { win_slots._on_today_bg_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("弹窗背景", 3, 0);
        colour_button(form, "背景颜色:", "popup_bg_color", "popup_bg_btn",
                      [&win_slots](QPushButton* b, QWidget* d) { win_slots._on_popup_bg_changed(b, d); });
        alpha_slider(form, "popup_bg_alpha", "popup_bg_alpha_slider",
                     [&win_slots](int v, QLabel* l) { win_slots._on_popup_bg_alpha_changed(v, l); });
    }
    {
        QFormLayout* form = make_group("网格线", 3, 1);
        colour_button(form, "网格线颜色:", "grid_color", "grid_color_btn",
                      [&ui](QPushButton* b, QWidget* d) { ui._on_grid_color_changed(b, d); });
        auto* spin = new QSpinBox;
        spin->setObjectName(QStringLiteral("grid_width_spin"));
        spin->setRange(0, 5);
        spin->setValue(static_cast<int>(loose_int(cfg.get("grid_width")).value_or(1)));
        connect(spin, &QSpinBox::valueChanged, this,
                [&win_slots, spin](int) { win_slots._on_grid_width_changed(spin); });
        form->addRow(QStringLiteral("网格线粗细:"), spin);
    }
}

} // namespace brindle
