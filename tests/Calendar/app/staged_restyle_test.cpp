// The restyles of the style dialog in the real window, offscreen, with tool
// pages built and off screen: a skin switch, a new window ground or a new
// tool accent restyles the shown parts over later turns while those pages
// are out of the window, and each page is back in its slot, polished under
// the new sheets, before it can be painted.
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"
#include "uiset/dialog_answers.h"
#include "uiset/staged_restyle.h"
#include "uiset/style_settings_dialog.h"
#include "uiset/ui_set.h"
#include "widget_looks.h"
#include "window_clicks.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace brindle {
namespace {

// Numbers the StyleChange events the application delivers (Qt sends one to
// every widget it repolishes). A repolish of the central widget or the page
// stack comes with a sheet change on them or above them, which Qt carries
// to every widget under them: each notes the watched pages under the
// central widget at that moment.
class RestyleLog : public QObject {
    Q_DISABLE_COPY_MOVE(RestyleLog)
public:
    RestyleLog(QWidget* central, QWidget* stack, QList<QWidget*> pages)
        : central_(central), stack_(stack), pages_(std::move(pages))
    {
        qApp->installEventFilter(this);
    }
    ~RestyleLog() override { qApp->removeEventFilter(this); }

    int last_of(QObject* o) const { return last_.value(o); }
    int central_restyled_at() const { return last_of(central_); }
    int restyles() const { return restyles_; }
    QSet<QWidget*> pages_restyled_with_central() const { return with_central_; }
    // Whether `page` and every widget in it were repolished after the
    // central widget (or `restyled`) last was.
    bool polished_after_central(QWidget* page) const { return polished_after(page, central_); }
    bool polished_after(QWidget* page, QObject* restyled) const
    {
        QList<QWidget*> all = page->findChildren<QWidget*>();
        all.append(page);
        for (QWidget* w : all)
            if (last_of(w) <= last_of(restyled))
                return false;
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::StyleChange)
            return false;
        last_[watched] = ++count_;
        if (watched == central_ || watched == stack_) {
            ++restyles_;
            for (QWidget* page : pages_)
                if (central_->isAncestorOf(page))
                    with_central_.insert(page);
        }
        return false;
    }

private:
    QWidget* central_;
    QWidget* stack_;
    QList<QWidget*> pages_;
    QMap<QObject*, int> last_;
    QSet<QWidget*> with_central_;
    int count_ = 0;
    int restyles_ = 0;
};

// Runs now, one after the other, the turns filed under `chain`:N from `first` on.
void run_chain(BrindleCalendarApp& w, const char* chain, int first = 0)
{
    for (int n = first; w.defer_queue().run_now(QStringLiteral("%1:%2").arg(QLatin1String(chain)).arg(n)); ++n) { }
}

// The real window with tool pages `built` (the last one shown), and the
// style dialog open over it on the skin tab.
class SkinSwitch : public testing::Test {
protected:
    void open_window(std::initializer_list<int> built)
    {
        w_ = std::make_unique<BrindleCalendarApp>(make_app_features());
        w_->resize(1200, 800);
        w_->show();
        QApplication::processEvents();
        for (const int page : built)
            test::click_tool_tab(*w_, page);
        QApplication::processEvents();
        dialog_ = build_style_settings_dialog(w_->style_host()->ui_set());
        finish_style_settings_dialog(dialog_);
        dialog_->show();
    }
    void TearDown() override
    {
        delete dialog_;
        if (w_)
            w_->close();
    }
    // Clicks 应用皮肤 with `skin` chosen and runs the switch up to its box.
    void apply(const QString& skin)
    {
        auto* skins = dialog_->findChild<QListWidget*>(QStringLiteral("skin_list"));
        ASSERT_NE(skins, nullptr);
        skins->setCurrentItem(skins->findItems(skin, Qt::MatchExactly).value(0));
        ASSERT_NE(skins->currentItem(), nullptr);
        dialog_->findChild<QPushButton*>(QStringLiteral("apply_skin_btn"))->click();
        run_chain(*w_, kRestyleTurnKey);
        test::settle_saves();
    }
    QWidget* central() const { return w_->widgets().central; }
    QStackedWidget* stack() const { return w_->widgets().tools_stack; }

    test::TempDataDir data_;
    test::DialogAnswers answers_;
    std::unique_ptr<BrindleCalendarApp> w_;
    QDialog* dialog_ = nullptr;
};

TEST_F(SkinSwitch, HiddenPagesAreRestyledApartAndBeforeTheyShow)
{
    open_window({0, 3, 5}); // file management and backtest off screen, the calculator shown
    QWidget* const file_page = test::built_tool_page(*w_, 0);
    QWidget* const backtest_page = test::built_tool_page(*w_, 3);
    ASSERT_TRUE(file_page && backtest_page);
    ASSERT_FALSE(file_page->isVisible() || backtest_page->isVisible());

    const QString central_before = central()->styleSheet();
    const RestyleLog log(central(), stack(), {file_page, backtest_page});
    apply(QStringLiteral("暗黑皮肤"));

    // The window took the dark ground, and no repolish of what is shown
    // reached the pages off screen.
    EXPECT_NE(central()->styleSheet(), central_before);
    EXPECT_TRUE(central()->styleSheet().contains(QStringLiteral("rgba(45, 45, 45, 230)")));
    EXPECT_GT(log.restyles(), 0);
    EXPECT_TRUE(log.pages_restyled_with_central().isEmpty());
    EXPECT_EQ(answers_.boxes_.value(0), QStringLiteral("提示|已应用皮肤：暗黑皮肤"));

    // A page chosen before its turn to come back comes back as its tab is
    // clicked, polished under the new sheets before anything paints it.
    w_->widgets().tools_tab_group->button(3)->click();
    EXPECT_EQ(stack()->currentWidget(), backtest_page);
    EXPECT_TRUE(log.polished_after_central(backtest_page));

    // The other comes back in its own turn, in its own slot.
    run_chain(*w_, kPageBackTurnKey);
    EXPECT_EQ(stack()->widget(0), file_page);
    EXPECT_EQ(stack()->widget(3), backtest_page);
    EXPECT_EQ(stack()->count(), 6);
    EXPECT_TRUE(log.polished_after_central(file_page));
}

TEST_F(SkinSwitch, EnteringTheToolsViewBringsItsFirstPageBackRestyled)
{
    open_window({5, 0});
    QWidget* const file_page = test::built_tool_page(*w_, 0);
    ASSERT_NE(file_page, nullptr);
    w_->widgets().tools_toggle_btn->click(); // back to the calendar: every page off screen
    ASSERT_FALSE(file_page->isVisible());

    const RestyleLog log(central(), stack(), {file_page});
    apply(QStringLiteral("海洋蓝皮肤"));
    EXPECT_GT(log.restyles(), 0);
    EXPECT_TRUE(log.pages_restyled_with_central().isEmpty());

    w_->widgets().tools_toggle_btn->click();
    EXPECT_EQ(stack()->currentWidget(), file_page);
    EXPECT_TRUE(file_page->isVisible());
    EXPECT_TRUE(log.polished_after_central(file_page));
}

// The same window and dialog, for the style doors other than the skin list.
class StyleDoor : public SkinSwitch {
protected:
    template <class W> W* find(const QString& name) const
    {
        W* widget = dialog_->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void click(const QString& name) const
    {
        if (auto* button = find<QPushButton>(name))
            button->click();
    }
    void slide(const QString& name, int value) const
    {
        if (auto* slider = find<QSlider>(name))
            slider->setValue(value);
    }
};

TEST_F(StyleDoor, HiddenPagesWaitOutTheRestyleAndComeBackInTheNewLook)
{
    open_window({0, 3, 5}); // file management and backtest off screen, the calculator shown
    QWidget* const file_page = test::built_tool_page(*w_, 0);
    QWidget* const backtest_page = test::built_tool_page(*w_, 3);
    ASSERT_TRUE(file_page && backtest_page);
    struct Case {
        const char* door;
        std::function<void()> change;
        QWidget* restyled; // the widget whose new sheet shows the change
        QString shown;     // what that sheet holds afterwards
    };
    const Case cases[] = {
        {"window colour",
         [&] {
             answers_.colours_ = {QColor("#203040")};
             click(QStringLiteral("bg_btn"));
         },
         central(), QStringLiteral("rgba(32, 48, 64, ")},
        {"window alpha", [&] { slide(QStringLiteral("alpha_slider"), 120); }, central(), QStringLiteral(", 120)")},
        // The title text colour is the tool pages' accent: the page stack's sheet changes.
        {"title text colour",
         [&] {
             answers_.colours_ = {QColor("#e0e0ff")};
             click(QStringLiteral("title_color_btn"));
         },
         stack(), QStringLiteral("color: #e0e0ff")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        ASSERT_FALSE(file_page->isVisible() || backtest_page->isVisible());
        const QString before = c.restyled->styleSheet();
        const RestyleLog log(central(), stack(), {file_page, backtest_page});

        // Nothing is repolished in the change's own turn; the window waits unpainted.
        c.change();
        EXPECT_EQ(log.restyles(), 0);
        EXPECT_EQ(c.restyled->styleSheet().toStdString(), before.toStdString());
        EXPECT_FALSE(w_->updatesEnabled());

        // Over the next turns the shown parts take the change, and no
        // repolish of theirs reaches the pages off screen.
        run_chain(*w_, kRestyleTurnKey);
        EXPECT_TRUE(w_->updatesEnabled());
        EXPECT_TRUE(c.restyled->styleSheet().contains(c.shown)) << c.restyled->styleSheet().toStdString();
        EXPECT_GT(log.restyles(), 0);
        EXPECT_TRUE(log.pages_restyled_with_central().isEmpty());

        // A page shown before its turn comes back polished under the new
        // sheets; the other comes back in its own turn, in its own slot.
        w_->widgets().tools_tab_group->button(3)->click();
        EXPECT_EQ(stack()->currentWidget(), backtest_page);
        EXPECT_TRUE(log.polished_after(backtest_page, c.restyled));
        run_chain(*w_, kPageBackTurnKey);
        EXPECT_EQ(stack()->widget(0), file_page);
        EXPECT_EQ(stack()->count(), 6);
        EXPECT_TRUE(log.polished_after(file_page, c.restyled));
        w_->widgets().tools_tab_group->button(5)->click();
    }
}

TEST_F(StyleDoor, ASliderDragShowsAndKeepsItsLastValue)
{
    open_window({0, 5});
    QWidget* const file_page = test::built_tool_page(*w_, 0);
    ASSERT_NE(file_page, nullptr);
    const QString before = central()->styleSheet();
    const auto saved_alpha = [] { return load_json(config_file(), Json::object()).value("window_alpha", Json()); };

    // Each step is saved and read out at once; the window is restyled later.
    slide(QStringLiteral("alpha_slider"), 101);
    slide(QStringLiteral("alpha_slider"), 102);
    EXPECT_EQ(saved_alpha(), Json(102));
    EXPECT_EQ(find<QLabel>(QStringLiteral("alpha_slider_label"))->text(), QStringLiteral("102"));
    EXPECT_EQ(central()->styleSheet().toStdString(), before.toStdString());

    // A step while the restyle runs joins it: its value is the one shown.
    ASSERT_TRUE(w_->defer_queue().run_now(QStringLiteral("%1:0").arg(QLatin1String(kRestyleTurnKey))));
    slide(QStringLiteral("alpha_slider"), 103);
    run_chain(*w_, kRestyleTurnKey, 1);
    EXPECT_TRUE(central()->styleSheet().contains(QStringLiteral(", 103)"))) << central()->styleSheet().toStdString();
    EXPECT_TRUE(w_->updatesEnabled());
    EXPECT_EQ(saved_alpha(), Json(103));

    // A step while the pages wait to come back starts a run of its own;
    // they stay aside until it ends.
    slide(QStringLiteral("alpha_slider"), 104);
    EXPECT_FALSE(w_->updatesEnabled());
    run_chain(*w_, kRestyleTurnKey);
    EXPECT_TRUE(central()->styleSheet().contains(QStringLiteral(", 104)")));
    EXPECT_NE(stack()->widget(0), file_page);
    run_chain(*w_, kPageBackTurnKey);
    EXPECT_EQ(stack()->widget(0), file_page);
    EXPECT_EQ(saved_alpha(), Json(104));
}

// Every built tool page, hidden or shown while it was partly put back,
// looks after a restyle, widget by widget, as a fresh start in the style
// then stored draws it.
enum class LookDoor { skin, window_colour, title_text_colour, window_alpha, font };

class FreshLook : public StyleDoor, public testing::WithParamInterface<LookDoor> {
protected:
    static constexpr int kPages = 6;
    void TearDown() override
    {
        StyleDoor::TearDown();
        QApplication::setFont(app_font_);
    }
    void change(LookDoor door)
    {
        switch (door) {
        case LookDoor::skin: {
            auto* skins = find<QListWidget>(QStringLiteral("skin_list"));
            skins->setCurrentItem(skins->findItems(QStringLiteral("暗黑皮肤"), Qt::MatchExactly).value(0));
            click(QStringLiteral("apply_skin_btn"));
            break;
        }
        case LookDoor::window_colour:
            answers_.colours_ = {QColor("#203040")};
            click(QStringLiteral("bg_btn"));
            break;
        case LookDoor::title_text_colour:
            answers_.colours_ = {QColor("#1565c0")};
            click(QStringLiteral("title_color_btn"));
            break;
        case LookDoor::window_alpha:
            slide(QStringLiteral("alpha_slider"), 90);
            break;
        case LookDoor::font:
            if (auto* size = find<QSpinBox>(QStringLiteral("status_size_spin")))
                size->setValue(size->value() + 3);
            break;
        }
    }
    QList<QStringList> looks() const
    {
        QList<QStringList> all;
        for (int page = 0; page < kPages; ++page) {
            QWidget* widget = test::built_tool_page(*w_, page);
            all.append(widget ? test::widget_looks(widget) : QStringList());
        }
        return all;
    }
    void close_window()
    {
        delete dialog_;
        dialog_ = nullptr;
        w_->close();
        w_.reset();
        QApplication::processEvents();
    }

    const QFont app_font_ = QApplication::font();
};

TEST_P(FreshLook, EveryPageLooksAsAFreshStartInTheNewStyle)
{
    open_window({0, 1, 2, 3, 4, 5}); // the calculator shown, the rest built and hidden
    for (int page = 0; page < kPages; ++page)
        ASSERT_NE(test::built_tool_page(*w_, page), nullptr) << page;
    change(GetParam());
    run_chain(*w_, kRestyleTurnKey);
    w_->defer_queue().run_now(QStringLiteral("apply_styles"));
    while (w_->defer_queue().run_now(QStringLiteral("ui_font_sweep"))) { }
    test::settle_saves();

    // The first page is shown while it is partly put back; the rest come
    // back in their own turns.
    w_->defer_queue().run_now(QStringLiteral("%1:0").arg(QLatin1String(kPageBackTurnKey)));
    w_->defer_queue().run_now(QStringLiteral("%1:1").arg(QLatin1String(kPageBackTurnKey)));
    w_->widgets().tools_tab_group->button(0)->click();
    run_chain(*w_, kPageBackTurnKey, 2);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stack()->count(), kPages);
    for (int page = 0; page < kPages; ++page)
        EXPECT_EQ(stack()->widget(page), test::built_tool_page(*w_, page)) << page;
    const QList<QStringList> restyled = looks();

    // A fresh start in the stored style, the same pages built, the first shown.
    close_window();
    open_window({1, 2, 3, 4, 5, 0});
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QStringList> fresh = looks();
    for (int page = 0; page < kPages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(restyled[page].isEmpty());
        EXPECT_EQ(test::look_differences(restyled[page], fresh[page]).toStdString(), "");
    }
}

std::string door_name(const testing::TestParamInfo<LookDoor>& info)
{
    static const char* const names[] = {"skin", "window_colour", "title_text_colour", "window_alpha", "font"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Doors, FreshLook,
                         testing::Values(LookDoor::skin, LookDoor::window_colour, LookDoor::title_text_colour,
                                         LookDoor::window_alpha, LookDoor::font),
                         door_name);

} // namespace
} // namespace brindle
