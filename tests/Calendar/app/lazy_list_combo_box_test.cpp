// The box makes its drop-down list only when it is opened or asked for;
// until then it sizes itself as QComboBox would, and the list it makes
// gets the box's font, the wanted sizing and the caller's set-up.
#include "Calendar/app/lazy_list_combo_box.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace brindle {
namespace {

const QString kBoxSheet =
    QStringLiteral("QComboBox { color: #202020; background-color: transparent; border: 1px solid #202020; "
                   "border-radius: 5px; padding: 3px 5px; font-size: 15px; }");

bool has_list_widgets(const QComboBox& box)
{
    return !box.findChildren<QAbstractItemView*>().isEmpty();
}

// A plain QComboBox with the sizing set and a lazy one, built alike.
struct Boxes {
    explicit Boxes(QComboBox::SizeAdjustPolicy sizing) : lazy_(new LazyListComboBox(sizing, &host_))
    {
        set_widget_style_sheet(&host_, kBoxSheet);
        for (QComboBox* b : {plain_, static_cast<QComboBox*>(lazy_)}) {
            b->setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            b->setMinimumContentsLength(sizing == QComboBox::AdjustToContents ? 0 : 2);
            for (int m = 1; m <= 12; ++m)
                b->addItem(QStringLiteral("%1月").arg(m));
        }
        plain_->setSizeAdjustPolicy(sizing);
    }
    void expect_same_hints(const char* when) const
    {
        EXPECT_EQ(lazy_->sizeHint(), plain_->sizeHint()) << when;
        EXPECT_EQ(lazy_->minimumSizeHint(), plain_->minimumSizeHint()) << when;
    }
    QWidget host_;
    QComboBox* plain_ = new QComboBox(&host_);
    LazyListComboBox* lazy_;
};

TEST(LazyListComboBox, SizesItselfWithoutAListUntilOpened)
{
    for (const QComboBox::SizeAdjustPolicy sizing :
         {QComboBox::AdjustToContents, QComboBox::AdjustToMinimumContentsLengthWithIcon}) {
        Boxes boxes(sizing);
        int setups = 0;
        boxes.lazy_->set_list_setup([&setups](QAbstractItemView* list) {
            ++setups;
            list->setMinimumWidth(130);
        });
        boxes.host_.show();
        boxes.lazy_->setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
        boxes.plain_->setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
        boxes.lazy_->addItem(QStringLiteral("一个很长很长的项目"));
        boxes.plain_->addItem(QStringLiteral("一个很长很长的项目"));
        EXPECT_FALSE(boxes.lazy_->has_list());
        EXPECT_FALSE(has_list_widgets(*boxes.lazy_));
        EXPECT_TRUE(has_list_widgets(*boxes.plain_));
        boxes.expect_same_hints("before the list");

        boxes.lazy_->showPopup();
        EXPECT_TRUE(boxes.lazy_->has_list());
        QAbstractItemView* list = boxes.lazy_->view();
        EXPECT_EQ(setups, 1);
        EXPECT_EQ(list->minimumWidth(), 130);
        EXPECT_EQ(boxes.lazy_->sizeAdjustPolicy(), sizing);
        EXPECT_EQ(list->window()->font(), boxes.lazy_->font()) << "the list has the box's font";
        boxes.lazy_->hidePopup();
        boxes.expect_same_hints("with the list");

        // Later changes reach the list as QComboBox passes them on.
        boxes.lazy_->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        EXPECT_EQ(list->window()->font(), boxes.lazy_->font());
        EXPECT_EQ(list->window()->font().family(), QStringLiteral("DejaVu Sans"));
        boxes.lazy_->showPopup();
        boxes.lazy_->hidePopup();
        EXPECT_EQ(setups, 1) << "the set-up runs once";
    }
}

TEST(LazyListComboBox, AListAskedForIsFinishedOnTheNextTurn)
{
    QWidget host;
    auto* box = new LazyListComboBox(QComboBox::AdjustToContents, &host);
    box->setFont(QFont(QStringLiteral("DejaVu Sans"), 17));
    box->addItems({QStringLiteral("1950年"), QStringLiteral("2050年")});
    bool set_up = false;
    box->set_list_setup([&set_up](QAbstractItemView*) { set_up = true; });
    QAbstractItemView* list = box->view();
    EXPECT_TRUE(box->has_list());
    QCoreApplication::processEvents();
    EXPECT_TRUE(set_up);
    EXPECT_EQ(list->window()->font(), box->font());
    EXPECT_EQ(box->sizeAdjustPolicy(), QComboBox::AdjustToContents);

    // A set-up given after the list exists runs at once.
    bool late = false;
    box->set_list_setup([&late](QAbstractItemView*) { late = true; });
    EXPECT_TRUE(late);
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// The window's rounded ground reaches the list's frame too: a frame drawn
// with its corners rounded leaves them unpainted, black over any desktop.
TEST(LazyListComboBox, TheOpenListIsPaintedToItsCorners)
{
    QWidget ground;
    set_widget_style_sheet(&ground, QStringLiteral("background-color: rgba(240, 240, 240, 200); border-radius: 10px;"));
    auto* box = new LazyListComboBox(QComboBox::AdjustToContents, &ground);
    set_widget_style_sheet(box,
                           QStringLiteral("QComboBox { combobox-popup: 0; }"
                                          "QComboBox QAbstractItemView { background-color: #c8c8c8; }"));
    for (int y = 1950; y <= 2050; ++y)
        box->addItem(QStringLiteral("%1年").arg(y));
    box->setMaxVisibleItems(12);
    ground.show();
    box->showPopup();
    QApplication::processEvents();
    QWidget* frame = box->view()->window();
    ASSERT_NE(frame, &ground);
    const QColor unpainted(255, 0, 255);
    QImage shot(frame->size(), QImage::Format_ARGB32);
    shot.fill(unpainted);
    frame->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const int r = shot.width() - 1;
    const int b = shot.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        EXPECT_NE(shot.pixelColor(corner), unpainted);
    }
    box->hidePopup();
}

} // namespace
} // namespace brindle
