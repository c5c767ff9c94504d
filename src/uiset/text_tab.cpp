#include "uiset/text_tab.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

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

// The width a box needs to show `name` whole in its own font.
int width_for_name(const QFontComboBox* box, const QString& name)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    const QFontMetrics fm = box->fontMetrics();
    // The editor's own margins: a few pixels at each side of the text.
    const QSize text(fm.horizontalAdvance(name) + fm.horizontalAdvance(QLatin1Char('x')) * 2, fm.height());
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, box).width();
}

} // namespace

TextTab::TextTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    text_layout_ = new QGridLayout(content);
    text_layout_->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    for (int c = 0; c < 6; ++c) {
        auto* head = new QLabel(QStringLiteral("<b>") + QString::fromUtf8(kHeaders[c]) + QStringLiteral("</b>"));
        head->setAlignment(Qt::AlignCenter);
        head->setFixedHeight(30);
        text_layout_->addWidget(head, 0, c);
    }
    text_layout_->setColumnMinimumWidth(1, 40);
}

bool TextTab::build_step()
{
    const int rows = int(std::size(kRoles));
    for (int i = 0; i < kRowsPerStep && next_row_ < rows; ++i)
        add_row(next_row_++);
    fit_font_boxes();
    return next_row_ < rows;
}

void TextTab::fit_font_boxes()
{
    int width = kFontBoxWidth;
    for (const QFontComboBox* box : font_boxes_)
        width = std::max(width, width_for_name(box, box->currentText()));
    for (QFontComboBox* box : font_boxes_)
        box->setFixedWidth(width);
}

void TextTab::add_row(int index)
{
    const Config& cfg = ctx_.host.host_config();
    UiSet& ui = ctx_.ui;
    WindowStyleSlots& win_slots = ctx_.host.style_slots();
    const TextRoleRow& role = kRoles[index];
    const int r = index + 1;
    const QString prefix = QString::fromLatin1(role.prefix);
    const std::string p = role.prefix;
    auto* label = new QLabel(QString::fromUtf8(role.label));
    label->setAlignment(Qt::AlignCenter);
    text_layout_->addWidget(label, r, 0);

    auto* font_box = new QFontComboBox;
    font_box->setObjectName(prefix + QStringLiteral("_font_combo"));
    font_box->setFixedWidth(kFontBoxWidth);
    // Its width is set here: the toolkit would otherwise measure every font
    // name of the list when the tab is first shown, for each of the boxes.
    font_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    font_box->setCurrentFont(QFont(json_text(cfg.get(p + "_font_family"))));
    connect(font_box, &QFontComboBox::currentFontChanged, this, [this, &ui, prefix](const QFont& f) {
        ui._on_font_changed(prefix, f.family());
        fit_font_boxes();
    });
    text_layout_->addWidget(font_box, r, 1);
    font_boxes_.push_back(font_box);

    auto* size_spin = new QSpinBox;
    size_spin->setObjectName(prefix + QStringLiteral("_size_spin"));
    size_spin->setRange(8, 20);
    size_spin->setValue(static_cast<int>(loose_int(cfg.get(p + "_font_size")).value_or(10)));
    connect(size_spin, &QSpinBox::valueChanged, this,
            [&win_slots, prefix](int v) { win_slots._on_size_changed(prefix, v); });
    text_layout_->addWidget(size_spin, r, 2);

    auto* weight_box = new QComboBox;
    weight_box->setObjectName(prefix + QStringLiteral("_weight_combo"));
    weight_box->addItems({QStringLiteral("normal"), QStringLiteral("bold")});
    weight_box->setCurrentText(json_text(cfg.get(p + "_font_weight")));
    connect(weight_box, &QComboBox::currentTextChanged, this,
            [&win_slots, prefix](const QString& w) { win_slots._on_weight_changed(prefix, w); });
    text_layout_->addWidget(weight_box, r, 3);

    auto* color_btn = new QPushButton(QStringLiteral("选择颜色"));
    color_btn->setObjectName(prefix + QStringLiteral("_color_btn"));
    set_widget_style_sheet(color_btn, ctx_._swatch((p + "_text_color").c_str()));
    connect(color_btn, &QPushButton::clicked, this,
            [&ui, prefix, color_btn] { ui._choose_text_color(prefix, color_btn); });
    text_layout_->addWidget(color_btn, r, 4);

    auto* alpha = new QSlider(Qt::Horizontal);
    alpha->setObjectName(prefix + QStringLiteral("_alpha_slider"));
    alpha->setRange(0, 255);
    alpha->setValue(static_cast<int>(std::clamp<long long>(loose_int(cfg.get(p + "_alpha")).value_or(255), 0, 255)));
    connect(alpha, &QSlider::valueChanged, this,
            [&win_slots, prefix](int v) { win_slots._on_text_alpha_change(prefix, v); });
    text_layout_->addWidget(alpha, r, 5);
}

} // namespace brindle
