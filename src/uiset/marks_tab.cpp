#include "uiset/marks_tab.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/main_window_sheets.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brindle {
namespace {

// Text of a stored value as it goes into a sheet: texts bare, others in JSON form.
QString as_stored(const Json& v)
{
    return v.is_string() ? json_text(v) : QString::fromStdString(v.dump());
}

// _spx of a stored number; a value that is no number goes in unscaled.
QString scaled_px(const Json& v)
{
    if (v.is_number())
        return QString::number(_spx(v.get<double>()));
    return as_stored(v);
}

} // namespace

MarksTab::MarksTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* mark_layout = new QFormLayout(content);
    mark_layout->setSpacing(15);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    const Config& cfg = ctx_.host.host_config();
    UiSet& ui = ctx_.ui;
    WindowStyleSlots& win_slots = ctx_.host.style_slots();
    auto group = [&](const char* title) {
        auto* g = new QGroupBox(QString::fromUtf8(title));
        set_widget_style_sheet(g, ctx_.groupbox_style);
        mark_layout->addRow(g);
        return g;
    };

    // Group "标记文字".
    auto* text_form = new QFormLayout(group("标记文字"));
    auto* font_combo = new QFontComboBox;
    font_combo->setObjectName(QStringLiteral("mark_font_combo"));
    font_combo->setCurrentFont(QFont(json_text(cfg.get("mark_font_family"))));
    auto* size_spin = new QSpinBox;
    size_spin->setObjectName(QStringLiteral("mark_font_size_spin"));
    size_spin->setRange(6, 30);
    size_spin->setValue(static_cast<int>(loose_int(cfg.get("mark_font_size")).value_or(16)));
    auto* weight_combo = new QComboBox;
    weight_combo->setObjectName(QStringLiteral("mark_weight_combo"));
    weight_combo->addItems({QStringLiteral("normal"), QStringLiteral("bold")});
    weight_combo->setCurrentText(json_text(cfg.get("mark_font_weight")));
    auto* font_row = new QHBoxLayout;
    font_row->addWidget(font_combo);
    font_row->addWidget(size_spin);
    font_row->addWidget(weight_combo);
    text_form->addRow(QStringLiteral("字体/大小/粗细:"), font_row);
    auto* text_color_btn = new QPushButton(QStringLiteral("选择颜色"));
    text_color_btn->setObjectName(QStringLiteral("mark_text_color_btn"));
    set_widget_style_sheet(text_color_btn, ctx_._swatch("mark_text_color"));
    text_form->addRow(QStringLiteral("文字颜色:"), text_color_btn);
    connect(font_combo, &QFontComboBox::currentFontChanged, this,
            [&ui](const QFont& f) { ui._on_mark_font_changed(f); });
    connect(size_spin, &QSpinBox::valueChanged, this, [&ui](int v) { ui._on_mark_font_size_changed(v); });
    connect(weight_combo, &QComboBox::currentTextChanged, this,
            [&ui](const QString& w) { ui._on_mark_font_weight_changed(w); });
    connect(text_color_btn, &QPushButton::clicked, this, [&ui] { ui._on_mark_text_color_changed(); });

    // Group "标记背景".
    auto* bg_form = new QFormLayout(group("标记背景"));
    auto* holiday_btn = new QPushButton(QStringLiteral("选择颜色"));
    holiday_btn->setObjectName(QStringLiteral("mark_holiday_bg_btn"));
    set_widget_style_sheet(holiday_btn, ctx_._swatch("mark_holiday_bg_color"));
    bg_form->addRow(QStringLiteral("「休」标记背景:"), holiday_btn);
    auto* workday_btn = new QPushButton(QStringLiteral("选择颜色"));
    workday_btn->setObjectName(QStringLiteral("mark_workday_bg_btn"));
    set_widget_style_sheet(workday_btn, ctx_._swatch("mark_workday_bg_color"));
    bg_form->addRow(QStringLiteral("「班」标记背景:"), workday_btn);
    connect(holiday_btn, &QPushButton::clicked, this, [&win_slots] { win_slots._on_mark_holiday_bg_changed(); });
    connect(workday_btn, &QPushButton::clicked, this, [&win_slots] { win_slots._on_mark_workday_bg_changed(); });

    using SliderSlot = void (WindowStyleSlots::*)(int, QLabel*);
    auto slider = [&](const char* caption, const char* name, const char* key, int lo, int hi, SliderSlot slot) {
        auto* s = new QSlider(Qt::Horizontal);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        const long long stored = loose_int(cfg.get(key)).value_or(lo);
        s->setValue(static_cast<int>(std::clamp<long long>(stored, lo, hi)));
        auto* value_label = new QLabel(QString::number(stored));
        value_label->setObjectName(QString::fromLatin1(name) + QStringLiteral("_label"));
        value_label->setMinimumWidth(28);
        connect(s, &QSlider::valueChanged, this,
                [&win_slots, slot, value_label](int v) { (win_slots.*slot)(v, value_label); });
        auto* row = new QHBoxLayout;
        row->addWidget(s, 1);
        row->addWidget(value_label);
        bg_form->addRow(QString::fromUtf8(caption), row);
        return s;
    };
    QSlider* alpha_slider = slider("背景透明度:", "mark_bg_alpha_slider", "mark_bg_alpha", 0, 255,
                                   &WindowStyleSlots::_on_mark_bg_alpha_changed);
    QSlider* size_slider =
        slider("标记大小:", "mark_size_slider", "mark_size", 16, 48, &WindowStyleSlots::_on_mark_size_changed);
    QSlider* radius_slider = slider("圆角大小:", "mark_radius_slider", "mark_border_radius", 0, 24,
                                    &WindowStyleSlots::_on_mark_radius_changed);

    // Group "预览".
    auto* preview_group = group("预览");
    auto* preview_layout = new QVBoxLayout(preview_group);
    preview_holiday_label_ = new QLabel(QStringLiteral("休"));
    preview_holiday_label_->setObjectName(QStringLiteral("preview_holiday_label"));
    preview_workday_label_ = new QLabel(QStringLiteral("班"));
    preview_workday_label_->setObjectName(QStringLiteral("preview_workday_label"));
    for (QLabel* l : {preview_holiday_label_, preview_workday_label_}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(60, 60);
        preview_layout->addWidget(l);
    }

    // After each control's own slot, so the preview reads what was just stored.
    auto preview = [this] { update_preview(); };
    connect(font_combo, &QFontComboBox::currentFontChanged, this, preview);
    connect(size_spin, &QSpinBox::valueChanged, this, preview);
    connect(weight_combo, &QComboBox::currentTextChanged, this, preview);
    for (QPushButton* b : {text_color_btn, holiday_btn, workday_btn})
        connect(b, &QPushButton::clicked, this, preview);
    for (QSlider* s : {alpha_slider, size_slider, radius_slider})
        connect(s, &QSlider::valueChanged, this, preview);
    update_preview();
}

void MarksTab::update_preview()
{
    const Config& cfg = ctx_.host.host_config();
    const Json size = cfg.get("mark_size");
    const Json radius = cfg.get("mark_border_radius");
    const long long bg_alpha = loose_int(cfg.get("mark_bg_alpha")).value_or(255);
    const QString text_color = as_stored(cfg.get("mark_text_color"));
    const QString font_family = as_stored(cfg.get("mark_font_family"));
    const QString font_size = scaled_px(cfg.get("mark_font_size"));
    const QString font_weight = as_stored(cfg.get("mark_font_weight"));
    const int side = static_cast<int>(loose_int(size).value_or(24));
    auto style = [&](QLabel* label, const char* colour_key) {
        QColor bg(json_text(cfg.get(colour_key)));
        bg.setAlpha(static_cast<int>(std::clamp<long long>(bg_alpha, 0, 255)));
        const QColor letter = _mark_letter(bg, QColor(text_color)); // as the grid's marks show it
        set_widget_style_sheet(
            label,
            QStringLiteral("background-color: %1; color: %2; font-family: %3; "
                           "font-size: %4px; font-weight: %5; border-radius: %6px;")
                .arg(rgba_of(bg, bg.alpha()), letter.name(), font_family, font_size, font_weight, scaled_px(radius)));
        label->setFixedSize(side, side);
    };
    style(preview_holiday_label_, "mark_holiday_bg_color");
    style(preview_workday_label_, "mark_workday_bg_color");
}

} // namespace brindle
