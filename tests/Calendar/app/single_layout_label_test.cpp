#include "Calendar/app/single_layout_label.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Each case sets a plain QLabel and the single-layout label up the same way;
// their size hints must be equal.
struct LabelCase {
    const char* name;
    QString text;
    std::function<void(QLabel&)> setup;
};

void expect_same_hints(QLabel& plain, SingleLayoutLabel& single, const char* name)
{
    EXPECT_EQ(single.sizeHint(), plain.sizeHint()) << name;
    EXPECT_EQ(single.minimumSizeHint(), plain.minimumSizeHint()) << name;
}

TEST(SingleLayoutLabel, HintsEqualQLabelsForEveryKindOfLabel)
{
    QFont bold_yuan(QStringLiteral("幼圆"), 12);
    bold_yuan.setBold(true);
    const LabelCase cases[] = {
        {"emoji title", QStringLiteral("📋 今日任务"), [](QLabel&) {}},
        {"centred bold", QStringLiteral("周一"),
         [bold_yuan](QLabel& l) {
             l.setFont(bold_yuan);
             l.setAlignment(Qt::AlignCenter);
         }},
        {"latin and han", QStringLiteral("Korvane日历"), [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"right bottom", QStringLiteral("当前时间: 09:11:01"),
         [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
        {"right to left", QStringLiteral("مرحبا بالعالم"), [](QLabel&) {}},
        {"frame takes an x indent", QStringLiteral("倒计时："),
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Box);
             l.setLineWidth(2);
         }},
        {"frame with margin", QStringLiteral("倒计时："),
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Panel | QFrame::Sunken);
             l.setMargin(1);
         }},
        {"indent top", QStringLiteral(":"),
         [](QLabel& l) {
             l.setIndent(7);
             l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
         }},
        {"indent centred", QStringLiteral("就绪"), [](QLabel& l) { l.setIndent(7); }},
        {"margins", QStringLiteral("⏰ 定时提醒"),
         [](QLabel& l) {
             l.setMargin(3);
             l.setContentsMargins(4, 1, 6, 2);
         }},
        {"minimum width", QStringLiteral("1"), [](QLabel& l) { l.setMinimumWidth(60); }},
        {"minimum size wider than text", QStringLiteral("12:30"), [](QLabel& l) { l.setMinimumSize(90, 40); }},
        {"tabs", QStringLiteral("a\tb"), [](QLabel&) {}},
        {"trailing spaces", QStringLiteral(" 新增  "), [](QLabel&) {}},
        {"sheet with padding and border", QStringLiteral("就绪"),
         [](QLabel& l) {
             set_widget_style_sheet(&l,
                                    QStringLiteral("QLabel { padding: 3px 9px; border: 2px solid red; "
                                                   "font-size: 15px; }"));
         }},
        {"plain text format keeps tags", QStringLiteral("<b>粗</b>"),
         [](QLabel& l) { l.setTextFormat(Qt::PlainText); }},
        // These take QLabel's own way.
        {"rich text", QStringLiteral("<b>粗</b>体"), [](QLabel&) {}},
        {"word wrap", QStringLiteral("很长的一段说明文字，需要换行显示才能放下全部内容"),
         [](QLabel& l) { l.setWordWrap(true); }},
        {"mnemonic", QStringLiteral("&File"), [](QLabel&) {}},
        {"selectable", QStringLiteral("可选文字"),
         [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"empty", QString(), [](QLabel&) {}},
    };
    for (const LabelCase& c : cases) {
        QWidget host;
        auto* plain = new QLabel(&host);
        auto* single = new SingleLayoutLabel(&host);
        if (!c.text.isNull()) {
            plain->setText(c.text);
            single->setText(c.text);
        }
        c.setup(*plain);
        c.setup(*single);
        expect_same_hints(*plain, *single, c.name);
    }
}

// A changed text, font, alignment, margin or sheet gives a new size, as
// QLabel's does, and an unchanged label keeps its measured one.
TEST(SingleLayoutLabel, HintsFollowEveryChange)
{
    QWidget host;
    auto* plain = new QLabel(QStringLiteral("📋 今日任务"), &host);
    auto* single = new SingleLayoutLabel(QStringLiteral("📋 今日任务"), &host);
    const std::pair<const char*, std::function<void(QLabel&)>> changes[] = {
        {"text", [](QLabel& l) { l.setText(QStringLiteral("当前时间: 23:59:59 很长")); }},
        {"font", [](QLabel& l) { l.setFont(QFont(QStringLiteral("Microsoft YaHei"), 16)); }},
        {"bold",
         [](QLabel& l) {
             QFont f = l.font();
             f.setBold(true);
             l.setFont(f);
         }},
        {"alignment", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
        {"indent", [](QLabel& l) { l.setIndent(11); }},
        {"margin", [](QLabel& l) { l.setMargin(5); }},
        {"frame",
         [](QLabel& l) {
             l.setIndent(-1);
             l.setFrameStyle(QFrame::Box);
             l.setLineWidth(3);
         }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(2, 3, 4, 5); }},
        // QLabel takes a new minimum in at its next measurement.
        {"minimum size", [](QLabel& l) { l.setMinimumSize(300, 80); }},
        {"size policy", [](QLabel& l) { l.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }},
        {"back to one line text",
         [](QLabel& l) {
             l.setMinimumSize(0, 0);
             l.setText(QStringLiteral("⏰"));
         }},
        {"wrapped",
         [](QLabel& l) {
             l.setText(QStringLiteral("很长的一段说明文字，需要换行显示才能放下全部内容"));
             l.setWordWrap(true);
         }},
        {"unwrapped", [](QLabel& l) { l.setWordWrap(false); }},
    };
    expect_same_hints(*plain, *single, "start");
    for (const auto& [name, change] : changes) {
        change(*plain);
        change(*single);
        expect_same_hints(*plain, *single, name);
    }
    // A sheet on the parent reaches both through a style change.
    set_widget_style_sheet(&host, QStringLiteral("QLabel { font-size: 22px; padding: 4px; }"));
    expect_same_hints(*plain, *single, "parent sheet");
    set_widget_style_sheet(&host, QStringLiteral("QLabel { font-size: 9px; }"));
    expect_same_hints(*plain, *single, "new parent sheet");
}

} // namespace
} // namespace brindle
