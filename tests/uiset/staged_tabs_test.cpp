// The pages of a tab widget built one per event-loop turn: the current page
// at once, a selected page before its turn, a failing page as its message.
#include "uiset/staged_tabs.h"

#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace brindle;

namespace {

struct Pages {
    QTabWidget tabs;
    StagedTabs* staged = new StagedTabs(&tabs, QStringLiteral("打开失败: "));
    QList<int> built; // builder calls, in order

    void add(int n)
    {
        for (int i = 0; i < n; ++i)
            staged->add(QStringLiteral("页%1").arg(i), [this, i] {
                built << i;
                return new QLabel(QStringLiteral("内容%1").arg(i));
            });
    }
    void wait_all()
    {
        const QDeadlineTimer bound(5000);
        while (staged->pending() > 0 && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST(StagedTabs, TheCurrentPageComesFirstAndTheRestOnLaterTurns)
{
    Pages p;
    p.add(4);
    p.tabs.setCurrentIndex(2);
    p.built.clear(); // selecting before the start builds nothing yet
    p.staged->start();
    EXPECT_EQ(p.built, QList<int>{2});
    EXPECT_EQ(p.staged->pending(), 3);
    EXPECT_EQ(p.staged->page(0), nullptr);
    p.wait_all();
    EXPECT_EQ(p.built, (QList<int>{2, 0, 1, 3}));
    EXPECT_EQ(p.tabs.count(), 4);
    EXPECT_EQ(p.tabs.tabText(3), QStringLiteral("页3"));
    auto* page = qobject_cast<QLabel*>(p.staged->page(3));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(p.tabs.widget(3)->isAncestorOf(page));
}

TEST(StagedTabs, ATabSelectedBeforeItsTurnIsBuiltThenAndOnlyOnce)
{
    Pages p;
    p.add(3);
    p.staged->start();
    p.tabs.setCurrentIndex(2);
    EXPECT_EQ(p.built, (QList<int>{0, 2}));
    p.staged->build_all();
    p.tabs.setCurrentIndex(0);
    p.wait_all();
    EXPECT_EQ(p.built, (QList<int>{0, 2, 1}));
}

// A page of three parts; each step adds one label.
class PartsPage : public QWidget, public StagedPage {
public:
    bool build_step() override
    {
        new QLabel(QStringLiteral("部分"), this);
        return ++parts_ < 3;
    }
    int parts_ = 0;
};

TEST(StagedTabs, APageInPartsGetsOnePartATurnAndIsFinishedWhenSelected)
{
    Pages p;
    p.add(1);
    PartsPage* parts = nullptr;
    p.staged->add(QStringLiteral("分步"), [&] { return parts = new PartsPage; });
    p.staged->start();
    ASSERT_EQ(parts, nullptr);
    // One event-loop turn at a time, until the page has its first part.
    const QDeadlineTimer bound(5000);
    while ((!parts || parts->parts_ == 0) && !bound.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_NE(parts, nullptr);
    EXPECT_LT(parts->parts_, 3); // not all in the turn it was made
    EXPECT_EQ(p.staged->pending(), 1);
    p.tabs.setCurrentIndex(1);
    EXPECT_EQ(parts->parts_, 3);
    EXPECT_EQ(p.staged->pending(), 0);
}

TEST(StagedTabs, AFailingBuilderShowsTheFailureInItsPlace)
{
    test::TempDataDir data; // the failure is logged to crash.log there
    Pages p;
    p.add(1);
    p.staged->add(QStringLiteral("坏页"), []() -> QWidget* { throw std::runtime_error("无法读取设置"); });
    p.staged->build_all();
    auto* failure = qobject_cast<QLabel*>(p.staged->page(1));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), QStringLiteral("打开失败: 无法读取设置"));
    EXPECT_EQ(p.staged->pending(), 0);
    EXPECT_TRUE(test::read_bytes(data.file(QStringLiteral("crash.log"))).contains("StagedTabs.build:坏页"));
}

} // namespace
