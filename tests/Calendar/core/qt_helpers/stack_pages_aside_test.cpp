#include "Calendar/core/widgets/stack_pages_aside.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMap>
#include <QPalette>
#include <QStackedWidget>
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++counts_[watched];
        return false;
    }

private:
    QMap<QObject*, int> counts_;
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

    EXPECT_FALSE(aside.set_aside(1)); // shown
    EXPECT_FALSE(aside.set_aside(3)); // no such slot
    ASSERT_TRUE(aside.set_aside(2));
    EXPECT_FALSE(aside.set_aside(2)); // already aside
    EXPECT_TRUE(aside.is_aside(2));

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

    ASSERT_TRUE(aside.put_back(2));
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
    ASSERT_TRUE(aside.set_aside(1));
    EXPECT_EQ(w.stack->currentIndex(), 1);
    EXPECT_NE(w.stack->currentWidget(), w.pages[1]);
    ASSERT_TRUE(aside.put_back(1));
    EXPECT_EQ(w.stack->currentWidget(), w.pages[1]);
    w.area->show();
    EXPECT_TRUE(w.pages[1]->isVisible());
    EXPECT_FALSE(w.pages[2]->isVisible());
}

} // namespace
