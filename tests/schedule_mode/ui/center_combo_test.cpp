#include "schedule_mode/ui/center_combo.h"
#include "schedule_mode/ui/center_item_delegate.h"
#include "schedule_mode/ui/name_mark_elide.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <memory>

using namespace brindle::schedule_mode;

namespace {

// Records what the combo asks of its style; can narrow the edit field.
class RecordingStyle : public QProxyStyle {
    Q_DISABLE_COPY_MOVE(RecordingStyle)
public:
    RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

    struct ItemText {
        QRect rect;
        int alignment;
        bool enabled;
        QString text;
        QPalette::ColorRole role;
    };
    std::vector<QString> control_texts_;
    std::vector<bool> control_enabled_;
    std::vector<ItemText> item_texts_;
    std::vector<QString> view_item_texts_;
    std::optional<int> field_width_;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            const_cast<RecordingStyle*>(this)->view_item_texts_.push_back(
                qstyleoption_cast<const QStyleOptionViewItem*>(option)->text);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ComboBox) {
            auto* self = const_cast<RecordingStyle*>(this);
            self->control_texts_.push_back(qstyleoption_cast<const QStyleOptionComboBox*>(option)->currentText);
            self->control_enabled_.push_back(option->state & State_Enabled);
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        const_cast<RecordingStyle*>(this)->item_texts_.push_back({rect, flags, enabled, text, role});
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, role);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control == CC_ComboBox && sub == SC_ComboBoxEditField && field_width_)
            r.setWidth(*field_width_);
        return r;
    }
};

class ExposedDelegate : public CenterItemDelegate {
    Q_DISABLE_COPY_MOVE(ExposedDelegate)
public:
    using CenterItemDelegate::CenterItemDelegate;
    using CenterItemDelegate::initStyleOption;
};

void paint(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
}

} // namespace

TEST(CenterCombo, LabelIsCentredInTheNarrowedEditField)
{
    RecordingStyle style;
    CenterCombo combo;
    combo.setStyle(&style);
    combo.resize(200, 30);
    combo.setup_center();
    combo.addItems({QStringLiteral("顺序播放"), QStringLiteral("单曲循环")});
    paint(combo);
    ASSERT_FALSE(style.control_texts_.empty());
    EXPECT_EQ(style.control_texts_.back(), ""); // the style draws no label of its own
    ASSERT_EQ(style.item_texts_.size(), 1u);
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    const QRect field =
        style.QProxyStyle::subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    EXPECT_EQ(style.item_texts_[0].rect, field.adjusted(2, 0, -2, 0));
    EXPECT_EQ(style.item_texts_[0].alignment, int(Qt::AlignCenter));
    EXPECT_EQ(style.item_texts_[0].text, "顺序播放");
    EXPECT_EQ(style.item_texts_[0].role, QPalette::ButtonText);
    EXPECT_TRUE(style.item_texts_[0].enabled);

    // A new current item repaints with its text.
    combo.setCurrentIndex(1);
    style.item_texts_.clear();
    paint(combo);
    ASSERT_EQ(style.item_texts_.size(), 1u);
    EXPECT_EQ(style.item_texts_[0].text, "单曲循环");

    combo.setEnabled(false);
    style.item_texts_.clear();
    paint(combo);
    EXPECT_FALSE(style.control_enabled_.back());
    ASSERT_EQ(style.item_texts_.size(), 1u);
    EXPECT_FALSE(style.item_texts_[0].enabled);
}

TEST(CenterCombo, NothingDrawnForAnEmptyTextOrANarrowField)
{
    RecordingStyle style;
    CenterCombo combo;
    combo.setStyle(&style);
    combo.resize(200, 30);
    paint(combo); // no items at all
    EXPECT_FALSE(style.control_texts_.empty());
    EXPECT_TRUE(style.item_texts_.empty());
    combo.addItem(QString());
    paint(combo);
    EXPECT_TRUE(style.item_texts_.empty());

    combo.addItem(QStringLiteral("x"));
    combo.setCurrentIndex(1);
    for (const auto& [width, drawn] : {std::pair(8, false), std::pair(9, true)}) {
        style.field_width_ = width;
        style.item_texts_.clear();
        paint(combo);
        EXPECT_EQ(style.item_texts_.size(), drawn ? 1u : 0u) << width;
    }
}

TEST(CenterCombo, WideLabelKeepsItsEndAndLosesItsStartToAnEllipsis)
{
    RecordingStyle style;
    CenterCombo combo;
    combo.setStyle(&style);
    combo.resize(120, 30);
    const QString name = QStringLiteral("第一单元 长长的课程名称/第12课 分数的加减法.mp3");
    combo.addItem(name);
    paint(combo);
    ASSERT_EQ(style.item_texts_.size(), 1u);
    const QString shown = style.item_texts_[0].text;
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(name.endsWith(shown.mid(1))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".mp3")));
    EXPECT_LE(combo.fontMetrics().horizontalAdvance(shown), style.item_texts_[0].rect.width());
}

TEST(CenterCombo, ListItemsCentredKeepTheirColourAndElideAtTheirStart)
{
    CenterCombo combo;
    EXPECT_EQ(combo.setup_center(), &combo);
    EXPECT_NE(dynamic_cast<CenterItemDelegate*>(combo.itemDelegate()), nullptr);
    EXPECT_EQ(combo.view()->textElideMode(), Qt::ElideLeft);
    EXPECT_FALSE(combo.isEditable());

    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("lesson2/03.mp3"));
    item->setForeground(QColor(Qt::gray));
    model.appendRow(item);
    ExposedDelegate delegate;
    QStyleOptionViewItem option;
    delegate.initStyleOption(&option, model.index(0, 0));
    EXPECT_EQ(option.displayAlignment, Qt::AlignCenter);
    EXPECT_EQ(option.text, "lesson2/03.mp3");
    EXPECT_EQ(option.palette.color(QPalette::Text), QColor(Qt::gray));
}

// A stored sound the folder lacks reads "name（文件缺失）": in a narrow cell,
// closed or in the opened list, the name stays whole and the mark is
// shortened; a name wider than the cell by itself keeps its end as any name.
TEST(CenterCombo, AMissingFilesNameStaysWholeAndOnlyItsMarkIsShortened)
{
    const QString mark = QStringLiteral("（文件缺失）");
    const QString name = QStringLiteral("上课铃声.mp3");
    RecordingStyle style;
    CenterCombo combo;
    combo.setStyle(&style);
    combo.setup_center();
    combo.addItem(name + mark, name);
    combo.setItemData(0, mark, NAME_MARK_ROLE);
    const QFontMetrics metrics = combo.fontMetrics();
    const int name_width = metrics.horizontalAdvance(name);
    // The label is drawn 2 px inside each side of the field.
    for (const int field : {name_width + 4 + metrics.horizontalAdvance(QStringLiteral("（文…")), name_width + 6}) {
        SCOPED_TRACE(field);
        style.field_width_ = field;
        style.item_texts_.clear();
        combo.resize(field + 60, 30);
        paint(combo);
        ASSERT_EQ(style.item_texts_.size(), 1u);
        const QString shown = style.item_texts_[0].text;
        EXPECT_TRUE(shown.startsWith(name)) << shown.toStdString();
        EXPECT_NE(shown, name + mark);
        EXPECT_LE(metrics.horizontalAdvance(shown), style.item_texts_[0].rect.width());
    }

    // The opened list draws the item through the same rule.
    QStandardItemModel model;
    auto* item = new QStandardItem(name + mark);
    item->setData(mark, NAME_MARK_ROLE);
    model.appendRow(item);
    QWidget list;
    list.setStyle(&style);
    CenterItemDelegate delegate;
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.rect = QRect(0, 0, name_width + 30, 20);
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    ASSERT_EQ(style.view_item_texts_.size(), 1u);
    EXPECT_TRUE(style.view_item_texts_[0].startsWith(name)) << style.view_item_texts_[0].toStdString();
    EXPECT_NE(style.view_item_texts_[0], name + mark);

    // Only a name too wide by itself loses its start; the mark's opening stays.
    const QString narrow = elide_keeping_name(metrics, name + mark, mark, name_width * 3 / 4);
    EXPECT_TRUE(narrow.startsWith(QChar(0x2026))) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith(QStringLiteral("（…"))) << narrow.toStdString();
    EXPECT_TRUE(name.endsWith(narrow.mid(1).chopped(2))) << narrow.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(narrow), name_width * 3 / 4);
}
