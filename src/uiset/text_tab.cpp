#include "uiset/text_tab.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brindle {
namespace {

struct TextRoleRow {
    const char* label;
    const char* prefix;
};

const TextRoleRow kRoles[] = {
    {"星期文字：", "week"},     {"本月文字：", "current_month"}, {"非本月文字：", "other_month"},
    {"节日文字：", "festival"}, {"任务文字：", "task"},          {"标题栏文字：", "title"},
    {"右边栏文字：", "right"},  {"状态栏文字：", "status"},      {"提醒文字：", "popup"},
};

const char* const kHeaders[] = {"项目", "字体", "大小", "粗细", "颜色", "透明度"};

} // namespace

TextTab::TextTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* text_layout = new QGridLayout(content);
    text_layout->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    for (int c = 0; c < 6; ++c) {
        auto* head = new QLabel(QStringLiteral("<b>") + QString::fromUtf8(kHeaders[c]) + QStringLiteral("</b>"));
        head->setAlignment(Qt::AlignCenter);
        head->setFixedHeight(30);
        text_layout->addWidget(head, 0, c);
    }
    text_layout->setColumnMinimumWidth(1, 40);

    const Config& cfg = ctx_.host.host_config();
    UiSet& ui = ctx_.ui;
    WindowStyleSlots& win_slots = ctx_.host.style_slots();
    int r = 1;
    for (const TextRoleRow& role : kRoles) {
        const QString prefix = QString::fromLatin1(role.prefix);
        const std::string p = role.prefix;
        auto* label = new QLabel(QString::fromUtf8(role.label));
        label->setAlignment(Qt::AlignCenter);
        text_layout->addWidget(label, r, 0);

        auto* font_box = new QFontComboBox;
        font_box->setObjectName(prefix + QStringLiteral("_font_combo"));
        font_box->setFixedWidth(120);
        font_box->setCurrentFont(QFont(json_text(cfg.get(p + "_font_family"))));
        connect(font_box, &QFontComboBox::currentFontChanged, this,
                [&ui, prefix](const QFont& f) { ui._on_font_changed(prefix, f.family()); });
        text_layout->addWidget(font_box, r, 1);

        auto* size_spin = new QSpinBox;
        size_spin->setObjectName(prefix + QStringLiteral("_size_spin"));
        size_spin->setRange(8, 20);
        size_spin->setValue(static_cast<int>(loose_int(cfg.get(p + "_font_size")).value_or(10)));
        connect(size_spin, &QSpinBox::valueChanged, this,
                [&win_slots, prefix](int v) { win_slots._on_size_changed(prefix, v); });
        text_layout->addWidget(size_spin, r, 2);

        auto* weight_box = new QComboBox;
        weight_box->setObjectName(prefix + QStringLiteral("_weight_combo"));
        weight_box->addItems({QStringLiteral("normal"), QStringLiteral("bold")});
        weight_box->setCurrentText(json_text(cfg.get(p + "_font_weight")));
        connect(weight_box, &QComboBox::currentTextChanged, this,
                [&win_slots, prefix](const QString& w) { win_slots._on_weight_changed(prefix, w); });
        text_layout->addWidget(weight_box, r, 3);

        auto* color_btn = new QPushButton(QStringLiteral("选择颜色"));
        color_btn->setObjectName(prefix + QStringLiteral("_color_btn"));
        set_widget_style_sheet(color_btn, ctx_._swatch((p + "_text_color").c_str()));
        connect(color_btn, &QPushButton::clicked, this,
                [&ui, prefix, color_btn] { ui._choose_text_color(prefix, color_btn); });
        text_layout->addWidget(color_btn, r, 4);

        auto* alpha = new QSlider(Qt::Horizontal);
        alpha->setObjectName(prefix + QStringLiteral("_alpha_slider"));
        alpha->setRange(0, 255);
        alpha->setValue(
            static_cast<int>(std::clamp<long long>(loose_int(cfg.get(p + "_alpha")).value_or(255), 0, 255)));
        connect(alpha, &QSlider::valueChanged, this,
                [&win_slots, prefix](int v) { win_slots._on_text_alpha_change(prefix, v); });
        text_layout->addWidget(alpha, r, 5);
        ++r;
    }
}

} // namespace brindle
