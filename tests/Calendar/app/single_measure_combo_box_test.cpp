#include "Calendar/app/single_measure_combo_box.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QString kArrowlessBoxSheet =
    QStringLiteral("QComboBox { color: #202020; background-color: transparent; border: 1px solid #202020; "
                   "border-radius: 5px; padding: 3px 5px; text-align: center; }"
                   "QComboBox::drop-down { border: none; width: 0px; }"
                   "QComboBox::down-arrow { image: none; border: none; width: 0px; height: 0px; }");

QStringList year_items()
{
    QStringList items;
    for (int y = 1950; y <= 2050; ++y)
        items << QStringLiteral("%1年").arg(y);
    return items;
}

QStringList month_items()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QStringLiteral("%1月").arg(m);
    return items;
}

// A plain QComboBox and a single-measure one, made alike in one host.
struct BoxPair {
    QWidget host;
    QComboBox* plain = new QComboBox(&host);
    SingleMeasureComboBox* single = new SingleMeasureComboBox(&host);

    void both(const std::function<void(QComboBox&)>& change)
    {
        change(*plain);
        change(*single);
    }
    void expect_same(const QString& name) const
    {
        EXPECT_EQ(single->sizeHint(), plain->sizeHint()) << name.toStdString();
        EXPECT_EQ(single->minimumSizeHint(), plain->minimumSizeHint()) << name.toStdString();
    }
};

TEST(SingleMeasureComboBox, HintsEqualQComboBoxsForFontsItemsAndSheets)
{
    QFont bold_yuan(QStringLiteral("幼圆"), 10);
    bold_yuan.setBold(true);
    const QFont fonts[] = {QFont(), bold_yuan, QFont(QStringLiteral("Microsoft YaHei"), 16),
                           QFont(QStringLiteral("DejaVu Sans"), 7)};
    const std::pair<const char*, QStringList> item_sets[] = {
        {"years", year_items()},
        {"months", month_items()},
        {"none", {}},
        {"mixed", {QStringLiteral("⏰ 定时"), QStringLiteral("W"), QStringLiteral("مرحبا"), QStringLiteral("a\tb")}},
    };
    for (const QFont& font : fonts) {
        for (const auto& item_set : item_sets) {
            // Plain names, not a structured binding: clang 14, which builds
            // the sanitizer tree, cannot capture a binding in a lambda.
            const char* const items_name = item_set.first;
            const QStringList& items = item_set.second;
            for (const bool sheet : {false, true}) {
                BoxPair boxes;
                if (sheet)
                    set_widget_style_sheet(&boxes.host, kArrowlessBoxSheet);
                boxes.both([&](QComboBox& b) {
                    b.setFont(font);
                    b.addItems(items);
                    b.setSizeAdjustPolicy(QComboBox::AdjustToContents);
                });
                boxes.expect_same(
                    QStringLiteral("%1 %2 %3")
                        .arg(font.toString(), QLatin1String(items_name), sheet ? QStringLiteral("sheet") : QString()));
            }
        }
    }
}

// After each change both boxes give the same hints, a minimum QComboBox
// keeps from before included.
TEST(SingleMeasureComboBox, HintsFollowChangesAsQComboBoxsDo)
{
    BoxPair boxes;
    boxes.both([](QComboBox& b) {
        b.addItems(month_items());
        b.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    });
    QPixmap red(12, 12);
    red.fill(Qt::red);
    const std::pair<const char*, std::function<void(QComboBox&)>> changes[] = {
        {"wider item", [](QComboBox& b) { b.addItem(QStringLiteral("一个很长很长的项目")); }},
        {"item text", [](QComboBox& b) { b.setItemText(0, QStringLiteral("更长更长更长更长更长的第一项")); }},
        {"item removed", [](QComboBox& b) { b.removeItem(0); }},
        {"font", [](QComboBox& b) { b.setFont(QFont(QStringLiteral("Microsoft YaHei"), 18)); }},
        {"icon", [red](QComboBox& b) { b.setItemIcon(1, QIcon(red)); }},
        {"icon size", [](QComboBox& b) { b.setIconSize(QSize(30, 30)); }},
        {"placeholder", [](QComboBox& b) { b.setPlaceholderText(QStringLiteral("请选择一个非常长的选项")); }},
        {"cleared", [](QComboBox& b) { b.clear(); }},
        {"refilled", [](QComboBox& b) { b.addItems(year_items()); }},
        {"sheet", [](QComboBox& b) { set_widget_style_sheet(&b, kArrowlessBoxSheet); }},
        {"no frame", [](QComboBox& b) { b.setFrame(false); }},
        {"editable", [](QComboBox& b) { b.setEditable(true); }},
        {"not editable", [](QComboBox& b) { b.setEditable(false); }},
        {"minimum contents length", [](QComboBox& b) { b.setMinimumContentsLength(3); }},
        {"no minimum contents length", [](QComboBox& b) { b.setMinimumContentsLength(0); }},
        {"sized on first show", [](QComboBox& b) { b.setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow); }},
        {"sized to contents", [](QComboBox& b) { b.setSizeAdjustPolicy(QComboBox::AdjustToContents); }},
        {"sized to a minimum length with an icon's room",
         [](QComboBox& b) {
             b.setMinimumContentsLength(2);
             b.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
         }},
        {"font by length", [](QComboBox& b) { b.setFont(QFont(QStringLiteral("DejaVu Sans"), 25)); }},
        {"icon size by length", [](QComboBox& b) { b.setIconSize(QSize(8, 40)); }},
        {"longer minimum", [](QComboBox& b) { b.setMinimumContentsLength(5); }},
        {"new sheet", [](QComboBox& b) { set_widget_style_sheet(&b, QStringLiteral("QComboBox { padding: 9px; }")); }},
    };
    boxes.expect_same(QStringLiteral("start"));
    for (const auto& [name, change] : changes) {
        boxes.both(change);
        boxes.expect_same(QLatin1String(name));
    }
}

// The box's own measurement of its widest item gives QComboBox's size for
// every font, and again once the items or the font change.
TEST(SingleMeasureComboBox, EveryFontGivesTheSameHints)
{
    QFont bold_yuan(QStringLiteral("幼圆"), 10);
    bold_yuan.setBold(true);
    QFont italic(QStringLiteral("DejaVu Serif"), 13);
    italic.setItalic(true);
    for (const QFont& font : {QFont(), bold_yuan, QFont(QStringLiteral("Microsoft YaHei"), 16), italic}) {
        BoxPair boxes;
        set_widget_style_sheet(&boxes.host, kArrowlessBoxSheet);
        boxes.both([&](QComboBox& b) {
            b.setFont(font);
            b.addItems(year_items());
            b.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        });
        boxes.expect_same(font.toString());
        boxes.both([](QComboBox& b) { b.addItem(QStringLiteral("一个很长很长的项目")); });
        boxes.expect_same(font.toString() + QStringLiteral(" and one more item"));
    }

    BoxPair boxes;
    boxes.both([](QComboBox& b) {
        b.addItems(month_items());
        b.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    });
    boxes.expect_same(QStringLiteral("months"));
    boxes.both([](QComboBox& b) { b.setFont(QFont(QStringLiteral("DejaVu Sans"), 30)); });
    boxes.expect_same(QStringLiteral("new font"));
}

} // namespace
} // namespace brindle
