#include "Calendar/core/widgets/stack_pages_aside.h"
#include "crash_log_reader.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMap>
#include <QPalette>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

// Counts the StyleChange events each widget receives: Qt sends one to every
// widget it repolishes.
class StyleChangeCount : public QObject {
    Q_DISABLE_COPY_MOVE(StyleChangeCount)
public:
    StyleChangeCount() { qApp->installEventFilter(this); }
    ~StyleChangeCount() override { qApp->removeEventFilter(this); }
    int of(QObject* o) const { return counts_.value(o); }
    // Widgets repolished since the last call.
    int widgets_since()
    {
        const int n = int(counts_.size()) - widgets_before_;
        widgets_before_ = int(counts_.size());
        return n;
    }
    void clear()
    {
        counts_.clear();
        widgets_before_ = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++counts_[watched];
        return false;
    }

private:
    QMap<QObject*, int> counts_;
    int widgets_before_ = 0;
};

// A window whose restyled area holds a stack of three labelled pages, the
// middle one shown; the pages aside wait beside the area, under the window.
struct StackWindow {
    QWidget window;
    QWidget* area = new QWidget(&window);
    QStackedWidget* stack = new QStackedWidget(area);
    QLabel* labels[3] = {};
    QWidget* pages[3] = {};

    StackWindow()
    {
        (new QVBoxLayout(&window))->addWidget(area);
        (new QVBoxLayout(area))->addWidget(stack);
        for (int i = 0; i < 3; ++i) {
            pages[i] = new QWidget;
            labels[i] = new QLabel(QStringLiteral("第%1页").arg(i), pages[i]);
            pages[i]->setMinimumSize(100 + 50 * i, 80);
            (new QVBoxLayout(pages[i]))->addWidget(labels[i]);
            stack->addWidget(pages[i]);
        }
        stack->setCurrentIndex(1);
        window.show();
        QApplication::processEvents();
    }
};

TEST(StackPagesAside, APageAsideIsSparedASheetChangeAboveItAndTakesItWhenPutBack)
{
    StackWindow w;
    StackPagesAside aside(w.stack, &w.window);
    const QSize stack_hint = w.stack->sizeHint();
    const QSize stack_minimum = w.stack->minimumSizeHint();

    // A small page leaves in one step.
    EXPECT_FALSE(aside.set_aside_step(1)); // shown
    EXPECT_FALSE(aside.is_aside(1));
    EXPECT_FALSE(aside.set_aside_step(3)); // no such slot
    EXPECT_FALSE(aside.set_aside_step(2));
    EXPECT_TRUE(aside.is_aside(2));
    EXPECT_FALSE(aside.set_aside_step(2)); // already aside

    // The slot holds a stand-in sized as the page: the stack keeps its
    // indexes, its current page and its size.
    QWidget* stand_in = w.stack->widget(2);
    ASSERT_NE(stand_in, w.pages[2]);
    EXPECT_EQ(stand_in->minimumSizeHint(), w.pages[2]->minimumSizeHint());
    EXPECT_EQ(stand_in->minimumSize(), w.pages[2]->minimumSize());
    EXPECT_EQ(w.stack->count(), 3);
    EXPECT_EQ(w.stack->currentWidget(), w.pages[1]);
    EXPECT_EQ(w.stack->sizeHint(), stack_hint);
    EXPECT_EQ(w.stack->minimumSizeHint(), stack_minimum);
    EXPECT_FALSE(w.area->isAncestorOf(w.pages[2]));
    EXPECT_TRUE(w.window.isAncestorOf(w.pages[2]));

    // Qt repolishes the hidden page still in the stack with the shown one,
    // not the page aside.
    const StyleChangeCount restyled;
    const QColor ink(10, 20, 30);
    w.area->setStyleSheet(QStringLiteral("QLabel { color: rgb(10, 20, 30); }"));
    EXPECT_EQ(restyled.of(w.labels[1]), 1);
    EXPECT_EQ(restyled.of(w.labels[0]), 1);
    EXPECT_EQ(restyled.of(w.labels[2]), 0);

    EXPECT_FALSE(aside.put_back_step(2));
    EXPECT_FALSE(aside.put_back(2));
    EXPECT_FALSE(aside.is_aside(2));
    EXPECT_EQ(w.stack->widget(2), w.pages[2]);
    EXPECT_EQ(w.stack->count(), 3);
    EXPECT_EQ(w.stack->currentWidget(), w.pages[1]);
    EXPECT_GE(restyled.of(w.labels[2]), 1);
    EXPECT_EQ(w.labels[2]->palette().color(QPalette::WindowText), ink);
    EXPECT_EQ(w.labels[1]->palette().color(QPalette::WindowText), ink);
}

TEST(StackPagesAside, TheCurrentPageOfAHiddenStackComesBackCurrent)
{
    StackWindow w;
    StackPagesAside aside(w.stack, &w.window);
    w.area->hide();
    EXPECT_FALSE(aside.set_aside_step(1));
    ASSERT_TRUE(aside.is_aside(1));
    EXPECT_EQ(w.stack->currentIndex(), 1);
    EXPECT_NE(w.stack->currentWidget(), w.pages[1]);
    ASSERT_TRUE(aside.put_back(1));
    EXPECT_EQ(w.stack->currentWidget(), w.pages[1]);
    w.area->show();
    EXPECT_TRUE(w.pages[1]->isVisible());
    EXPECT_FALSE(w.pages[2]->isVisible());
}

// A hidden page far larger than a step: two boxes of labels, a tab widget
// whose second tab holds a third box, and loose labels.
struct LargePage {
    static constexpr int kBoxLabels = 30;
    QWidget* page = new QWidget;
    QList<QLabel*> labels;
    QWidget* boxes[3] = {};
    QTabWidget* tabs = new QTabWidget;
    QWidget* tab_pages[2] = {new QWidget, new QWidget};

    QWidget* box_of_labels()
    {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        for (int i = 0; i < kBoxLabels; ++i) {
            auto* label = new QLabel(QStringLiteral("行%1").arg(labels.size()));
            labels.append(label);
            layout->addWidget(label);
        }
        return box;
    }

    LargePage()
    {
        auto* layout = new QVBoxLayout(page);
        boxes[0] = box_of_labels();
        boxes[1] = box_of_labels();
        boxes[2] = box_of_labels();
        layout->addWidget(boxes[0]);
        layout->addWidget(boxes[1], 2);
        (new QVBoxLayout(tab_pages[1]))->addWidget(boxes[2]);
        tabs->addTab(tab_pages[0], QStringLiteral("一"));
        tabs->addTab(tab_pages[1], QStringLiteral("二"));
        layout->addWidget(tabs);
        for (int i = 0; i < 5; ++i) {
            auto* label = new QLabel(QStringLiteral("散%1").arg(i));
            labels.append(label);
            layout->addWidget(label);
        }
    }
};

TEST(StackPagesAside, ALargePageLeavesAndComesBackInStepsAndEndsAsItWas)
{
    StackWindow w;
    LargePage large;
    w.stack->insertWidget(2, large.page);
    auto* page_layout = static_cast<QBoxLayout*>(large.page->layout());
    const int box1_at = page_layout->indexOf(large.boxes[1]);
    const QSize page_hint = large.page->sizeHint();
    StackPagesAside aside(w.stack, &w.window);
    w.area->setStyleSheet(QStringLiteral("QLabel { color: rgb(1, 2, 3); }"));
    StyleChangeCount restyled;

    // Each step moves, and so repolishes, one box at most; the page keeps
    // its slot, its tabs and its size until the last step takes what is left.
    int steps = 1;
    while (aside.set_aside_step(2)) {
        ASSERT_LE(++steps, 10);
        const int moved = restyled.widgets_since();
        EXPECT_GT(moved, 0);
        EXPECT_LE(moved, StackPagesAside::kPartWidgets);
        EXPECT_EQ(w.stack->widget(2), large.page);
        EXPECT_EQ(large.page->sizeHint(), page_hint);
        EXPECT_EQ(large.tabs->indexOf(large.tab_pages[1]), 1);
    }
    EXPECT_EQ(steps, 4); // three boxes, then the page
    EXPECT_LE(restyled.widgets_since(), StackPagesAside::kPartWidgets);
    EXPECT_NE(w.stack->widget(2), large.page);
    EXPECT_EQ(w.stack->count(), 4);
    EXPECT_EQ(w.stack->currentWidget(), w.pages[1]);

    restyled.clear();
    w.area->setStyleSheet(QStringLiteral("QLabel { color: rgb(10, 20, 30); }"));
    for (QLabel* label : large.labels)
        EXPECT_EQ(restyled.of(label), 0);

    // The page comes back first, then its boxes one a step, each polished
    // under the new sheet; at the end every label is where it was.
    restyled.clear();
    steps = 1;
    while (aside.put_back_step(2)) {
        ASSERT_LE(++steps, 10);
        EXPECT_EQ(w.stack->widget(2), large.page);
    }
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(aside.is_aside(2));
    EXPECT_EQ(page_layout->indexOf(large.boxes[1]), box1_at);
    EXPECT_EQ(page_layout->stretch(box1_at), 2);
    EXPECT_EQ(large.boxes[2]->parentWidget(), large.tab_pages[1]);
    EXPECT_EQ(large.page->sizeHint(), page_hint);
    const QColor ink(10, 20, 30);
    for (QLabel* label : large.labels) {
        EXPECT_TRUE(large.page->isAncestorOf(label));
        EXPECT_GE(restyled.of(label), 1);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ink);
    }

    // Shown: the page and every label are on screen.
    w.stack->setCurrentIndex(2);
    QApplication::processEvents();
    for (QLabel* label : large.labels)
        if (!large.tabs->isAncestorOf(label))
            EXPECT_TRUE(label->isVisible());
}

TEST(StackPagesAside, APageShownHalfAsideComesBackWholeAtOnce)
{
    StackWindow w;
    LargePage large;
    w.stack->insertWidget(2, large.page);
    StackPagesAside aside(w.stack, &w.window);
    ASSERT_TRUE(aside.set_aside_step(2));
    ASSERT_TRUE(aside.set_aside_step(2));
    EXPECT_TRUE(aside.is_aside(2));
    EXPECT_FALSE(large.page->isAncestorOf(large.boxes[0]));

    ASSERT_TRUE(aside.put_back(2));
    EXPECT_FALSE(aside.is_aside(2));
    w.stack->setCurrentIndex(2);
    QApplication::processEvents();
    for (QWidget* box : large.boxes)
        EXPECT_TRUE(large.page->isAncestorOf(box));
    EXPECT_TRUE(large.boxes[0]->isVisible());
    EXPECT_TRUE(large.boxes[1]->isVisible());

    // Set aside again from the start, it plans its parts anew.
    w.stack->setCurrentIndex(1);
    int steps = 1;
    while (aside.set_aside_step(2))
        ASSERT_LE(++steps, 10);
    EXPECT_EQ(steps, 4);
    while (aside.put_back_step(2)) { }
    for (QWidget* box : large.boxes)
        EXPECT_TRUE(large.page->isAncestorOf(box));
}

// What comes back is shown as it was when it left, whichever way it comes
// back, and a part whose place the page's layout dropped meanwhile still
// comes back into the page, in its layout, with a line in crash.log.
TEST(StackPagesAside, EveryPartComesBackInThePageShownAsItWas)
{
    test::TempDataDir data;
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "put back whole" : "put back in steps");
        StackWindow w;
        LargePage large;
        w.stack->insertWidget(2, large.page);
        auto* page_layout = static_cast<QBoxLayout*>(large.page->layout());
        large.labels[0]->hide(); // a label its page hides
        const qsizetype widgets = large.page->findChildren<QWidget*>().size();
        StackPagesAside aside(w.stack, &w.window);
        ASSERT_TRUE(aside.set_aside_step(2)); // the first box leaves
        ASSERT_FALSE(large.page->isAncestorOf(large.boxes[0]));
        ASSERT_TRUE(aside.set_aside_step(2));
        ASSERT_TRUE(aside.set_aside_step(2));

        // The page lays its first row out anew: the first box's stand-in
        // is no longer in its layout.
        QWidget* stand_in = page_layout->itemAt(0)->widget();
        ASSERT_NE(stand_in, large.boxes[0]);
        page_layout->removeWidget(stand_in);

        if (at_once)
            ASSERT_TRUE(aside.put_back(2));
        else
            while (aside.put_back_step(2)) { }
        EXPECT_FALSE(aside.is_aside(2));
        EXPECT_EQ(w.stack->widget(2), large.page);
        for (QWidget* box : large.boxes)
            EXPECT_TRUE(large.page->isAncestorOf(box));
        EXPECT_GE(page_layout->indexOf(large.boxes[0]), 0);
        EXPECT_GE(page_layout->indexOf(large.boxes[1]), 0);

        w.stack->setCurrentIndex(2);
        QApplication::processEvents();
        for (QWidget* box : large.boxes)
            if (!large.tabs->isAncestorOf(box))
                EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(large.labels[0]->isHidden());
        EXPECT_TRUE(large.labels[1]->isVisible());
        // Every widget is back, and no stand-in is left in the page.
        EXPECT_EQ(large.page->findChildren<QWidget*>().size(), widgets);
    }
    EXPECT_EQ(test::crash_log_text().count(QStringLiteral("a part's place is gone from its layout")), 2);
}

} // namespace
// A part hidden or shown by its page while it is aside comes back as the page
// last asked, not as it was when it left, whichever way it comes back.
TEST(StackPagesAside, APartComesBackAsItsPageLastAskedWhileItWasAside)
{
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "put back whole" : "put back in steps");
        StackWindow w;
        LargePage large;
        w.stack->insertWidget(2, large.page);
        large.boxes[1]->hide();
        StackPagesAside aside(w.stack, &w.window);
        while (aside.set_aside_step(2)) { }
        ASSERT_FALSE(large.page->isAncestorOf(large.boxes[0]));
        ASSERT_FALSE(large.page->isAncestorOf(large.boxes[1]));

        large.boxes[0]->hide();
        large.boxes[1]->show();
        large.boxes[2]->hide();
        large.boxes[2]->show();

        if (at_once)
            ASSERT_TRUE(aside.put_back(2));
        else
            while (aside.put_back_step(2)) { }
        w.stack->setCurrentIndex(2);
        large.tabs->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_TRUE(large.boxes[0]->isHidden());
        EXPECT_TRUE(large.boxes[1]->isVisible());
        EXPECT_TRUE(large.boxes[2]->isVisible());
    }
}
