// The custom festival manager window and the festival editor, driven through
// their entries the way the main window's menu drives them.
#include <gtest/gtest.h>

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/festivals/festival_edit_dialog.h"
#include "Calendar/festivals/festival_manager_window.h"
#include "Calendar/festivals/holiday_settings_dialog.h"
#include "festival_test_host.h"
#include "support/settled_saves.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace brindle {
namespace {

using test::DialogScript;
using test::FakeFestivalHost;

struct Input {
    QString name;
    int type = 0;
    QString month = "1月";
    int day = 1;
    QString month2 = "每月";
    QString week = "每周";
    int weekday = 0;
};

void fill(FestivalEditDialog& e, const Input& in)
{
    e.widgets().name_edit->setText(in.name);
    e.widgets().type_combo->setCurrentIndex(in.type);
    e.widgets().month_combo->setCurrentText(in.month);
    e.widgets().day_spin->setValue(in.day);
    e.widgets().month_combo2->setCurrentText(in.month2);
    e.widgets().week_combo->setCurrentText(in.week);
    e.widgets().weekday_combo->setCurrentIndex(in.weekday);
}

DialogScript::Answer editor(std::function<void(FestivalEditDialog&)> act, bool ok = true)
{
    return [act, ok](QDialog& d) {
        auto* e = dynamic_cast<FestivalEditDialog*>(&d);
        ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
        act(*e);
        e->widgets().buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}

DialogScript::Answer box(QMessageBox::StandardButton answer, QString* text = nullptr, QString* title = nullptr)
{
    return [=](QDialog& d) {
        auto* b = dynamic_cast<QMessageBox*>(&d);
        ASSERT_NE(b, nullptr);
        if (text)
            *text = b->text();
        if (title)
            *title = b->windowTitle();
        b->done(answer);
    };
}

QStringList row(QTreeWidget* tree, int i)
{
    QStringList texts;
    for (int c = 0; c < 4; ++c)
        texts << tree->topLevelItem(i)->text(c);
    return texts;
}

class FestivalManagerTest : public ::testing::Test {
protected:
    // Opens the manager through its entry and runs `inside` while it is open.
    void with_manager(std::function<void(FestivalManagerWindow&)> inside)
    {
        script_.then([this, inside](QDialog& d) {
            auto* w = dynamic_cast<FestivalManagerWindow*>(&d);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->parentWidget(), &host_.window_);
            inside(*w);
            w->widgets().close_btn->click();
        });
        dialogs_.open_festival_manager();
        host_.run_deferred();
        EXPECT_TRUE(script_.done());
    }

    void add_records(int n)
    {
        for (int i = 1; i <= n; ++i)
            host_.festivals_->add_festival(QStringLiteral("节日%1").arg(i), "solar", i, i, false);
    }

    FakeFestivalHost host_;
    FestivalDialogs dialogs_{host_};
    DialogScript script_;
};

TEST_F(FestivalManagerTest, AddedFestivalsAreListedInWordsAndFallOnTheirDays)
{
    const Input inputs[] = {
        {"妈妈生日", 0, "3月", 8},
        {"中秋", 1, "8月", 15},
        {"母亲节", 2, "1月", 1, "5月", "第2周", 6},
        {"发薪", 0, "每月", 15},
        {"周五例会", 2, "1月", 1, "每月", "每周", 4},
    };
    with_manager([&](FestivalManagerWindow& w) {
        for (const Input& in : inputs) {
            script_.then(editor([in](FestivalEditDialog& e) {
                EXPECT_EQ(e.windowTitle(), "新增节日");
                fill(e, in);
            }));
            w.widgets().add_btn->click();
            EXPECT_TRUE(dialogs_.festival_dlg_open());
            host_.run_deferred(); // the editor opens, saves, and refills the list
            EXPECT_FALSE(dialogs_.festival_dlg_open());
        }
        ASSERT_EQ(w.widgets().tree->topLevelItemCount(), 5);
        EXPECT_EQ(row(w.widgets().tree, 0), (QStringList{"1", "妈妈生日", "公历", "3月8日"}));
        EXPECT_EQ(row(w.widgets().tree, 1), (QStringList{"2", "中秋", "农历", "8月15日"}));
        EXPECT_EQ(row(w.widgets().tree, 2), (QStringList{"3", "母亲节", "浮动周次", "5月 第2周 周日"}));
        EXPECT_EQ(row(w.widgets().tree, 3), (QStringList{"4", "发薪", "公历", "0月15日 (每月)"}));
        EXPECT_EQ(row(w.widgets().tree, 4), (QStringList{"5", "周五例会", "浮动周次", "每周周五"}));
        EXPECT_EQ(w.widgets().tree->topLevelItem(4)->textAlignment(3), int(Qt::AlignCenter));
    });

    const auto& days = host_.festivals_->get_festivals_for_year(2026);
    EXPECT_EQ(days.at("2026-03-08"), "妈妈生日");
    EXPECT_EQ(days.at("2026-09-25"), "中秋 周五例会"); // a Friday
    EXPECT_EQ(days.at("2026-05-10"), "母亲节");
    int paydays = 0, fridays = 0;
    for (const auto& [date, names] : days) {
        const QDate d = QDate::fromString(date, "yyyy-MM-dd");
        if (names.contains("发薪")) {
            ++paydays;
            EXPECT_EQ(d.day(), 15);
        }
        if (names.contains("周五例会")) {
            ++fridays;
            EXPECT_EQ(d.dayOfWeek(), 5);
        }
    }
    EXPECT_EQ(paydays, 12);
    EXPECT_EQ(fridays, 52);
    EXPECT_EQ(days.at("2026-05-15"), "发薪 周五例会");
}

TEST_F(FestivalManagerTest, SavedValuesOfEachChoice)
{
    struct Case {
        Input in;
        Json expected;
    };
    const Case cases[] = {
        {{"a"}, Json{{"type", "solar"}, {"month", 1}, {"day", 1}, {"is_monthly", false}}},
        {{"b", 0, "每月", 20}, Json{{"type", "solar"}, {"month", 0}, {"day", 20}, {"is_monthly", true}}},
        {{"c", 1, "12月", 30}, Json{{"type", "lunar"}, {"month", 12}, {"day", 30}, {"is_monthly", false}}},
        {{"d", 2, "1月", 1, "每月", "每周", 6},
         Json{{"type", "weekday"}, {"month", 0}, {"week_of_month", 0}, {"weekday", 6}, {"is_weekly", true}}},
        {{"e", 2, "1月", 1, "12月", "第3周", 2},
         Json{{"type", "weekday"}, {"month", 12}, {"week_of_month", 3}, {"weekday", 2}, {"is_weekly", false}}},
        {{"  f  ", 2, "1月", 1, "每月", "第5周", 0},
         Json{{"type", "weekday"}, {"month", 0}, {"week_of_month", 5}, {"weekday", 0}, {"is_weekly", false}}},
    };
    for (const Case& c : cases) {
        script_.then(editor([&c](FestivalEditDialog& e) { fill(e, c.in); }));
        dialogs_.festival_edit_dialog(nullptr, std::nullopt, {});
        host_.run_deferred();
        const Json saved = host_.festivals_->festivals().back();
        EXPECT_EQ(saved["name"], c.in.name.trimmed().toStdString());
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(saved[it.key()], it.value()) << c.in.name.toStdString() << " " << it.key();
    }
    EXPECT_EQ(host_.festivals_->festivals().size(), std::size(cases));
}

TEST_F(FestivalManagerTest, EditActsOnTheCurrentRowsRecordAndKeepsOtherKeys)
{
    add_records(3);
    with_manager([&](FestivalManagerWindow& w) {
        // Rows 1 and 2 selected, row 2 current: only its record is edited.
        w.widgets().tree->setCurrentItem(w.widgets().tree->topLevelItem(1));
        w.widgets().tree->topLevelItem(0)->setSelected(true);
        w.widgets().tree->topLevelItem(1)->setSelected(true);
        script_.then(editor([](FestivalEditDialog& e) {
            EXPECT_EQ(e.windowTitle(), "编辑节日");
            EXPECT_EQ(e.widgets().name_edit->text(), "节日2");
            EXPECT_EQ(e.widgets().month_combo->currentText(), "2月");
            EXPECT_EQ(e.widgets().day_spin->value(), 2);
            EXPECT_FALSE(e.widgets().fixed_widget->isHidden());
            EXPECT_TRUE(e.widgets().weekday_widget->isHidden());
            fill(e, {"改名", 2, "2月", 2, "6月", "第1周", 3});
            EXPECT_TRUE(e.widgets().fixed_widget->isHidden());
            EXPECT_FALSE(e.widgets().weekday_widget->isHidden());
        }));
        w.widgets().edit_btn->click();
        host_.run_deferred();
        EXPECT_EQ(row(w.widgets().tree, 1), (QStringList{"2", "改名", "浮动周次", "6月 第1周 周四"}));

        // A double click edits the clicked row, not the current one.
        script_.then(editor([](FestivalEditDialog& e) { EXPECT_EQ(e.widgets().name_edit->text(), "节日3"); }, false));
        emit w.widgets().tree->itemDoubleClicked(w.widgets().tree->topLevelItem(2), 1);
        host_.run_deferred();
    });
    const Json edited = host_.festivals_->festivals()[1];
    EXPECT_EQ(edited,
              (Json{{"id", 2},
                    {"name", "改名"},
                    {"type", "weekday"},
                    {"month", 6},
                    {"day", 2},
                    {"is_monthly", false},
                    {"week_of_month", 1},
                    {"weekday", 3},
                    {"is_weekly", false}}));
    EXPECT_EQ(host_.festivals_->festivals()[2]["name"], "节日3");
}

TEST_F(FestivalManagerTest, DeleteAsksAndRemovesTheRecordsShown)
{
    add_records(4);
    with_manager([&](FestivalManagerWindow& w) {
        QString asked;
        w.widgets().tree->selectAll();
        script_.then(box(QMessageBox::No, &asked));
        w.widgets().del_btn->click();
        EXPECT_EQ(asked, "删除选中的 4 个节日？");
        EXPECT_EQ(host_.festivals_->festivals().size(), 4u);

        w.widgets().tree->clearSelection();
        w.widgets().tree->topLevelItem(1)->setSelected(true);
        w.widgets().tree->topLevelItem(3)->setSelected(true);
        script_.then(box(QMessageBox::Yes, &asked));
        w.widgets().del_btn->click();
        EXPECT_EQ(asked, "删除选中的 2 个节日？");
        ASSERT_EQ(w.widgets().tree->topLevelItemCount(), 2);
        EXPECT_EQ(row(w.widgets().tree, 0), (QStringList{"1", "节日1", "公历", "1月1日"}));
        EXPECT_EQ(row(w.widgets().tree, 1), (QStringList{"2", "节日3", "公历", "3月3日"}));

        // Nothing selected: the current row alone.
        w.widgets().tree->setCurrentItem(w.widgets().tree->topLevelItem(1));
        w.widgets().tree->clearSelection();
        script_.then(box(QMessageBox::Yes, &asked));
        w.widgets().del_btn->click();
        EXPECT_EQ(asked, "删除该节日？");
        EXPECT_EQ(row(w.widgets().tree, 0), (QStringList{"1", "节日1", "公历", "1月1日"}));
    });
    ASSERT_EQ(host_.festivals_->festivals().size(), 1u);
    EXPECT_EQ(host_.festivals_->festivals()[0]["id"], 1);
    EXPECT_EQ(host_.redraws_, 2);
}

TEST_F(FestivalManagerTest, EmptyListShowsThePlaceholderAndItActsOnNothing)
{
    with_manager([&](FestivalManagerWindow& w) {
        ASSERT_EQ(w.widgets().tree->topLevelItemCount(), 1);
        QTreeWidgetItem* placeholder = w.widgets().tree->topLevelItem(0);
        EXPECT_EQ(row(w.widgets().tree, 0), (QStringList{"", "暂无节日，请点击“新增”添加", "", ""}));
        EXPECT_EQ(placeholder->foreground(1).color(), QColor(100, 100, 100));
        w.widgets().tree->setCurrentItem(placeholder);
        placeholder->setSelected(true);
        w.widgets().edit_btn->click();
        w.widgets().del_btn->click();
        emit w.widgets().tree->itemDoubleClicked(placeholder, 0);
        EXPECT_TRUE(host_.pending_.empty());
    });
    EXPECT_EQ(script_.opened_, 1); // the manager only: no question, no editor
}

TEST_F(FestivalManagerTest, DamagedRecordsAreListedAndCanBeDeleted)
{
    test::write_bytes(host_.data_.file("custom_festivals.json"), R"([
        {"id": 1, "name": "好的", "type": "solar", "month": 3, "day": 8},
        {"id": 2, "name": "坏的", "type": "weekday", "month": 5, "week_of_month": 2, "weekday": 9},
        {"id": 3, "type": "solar", "day": "x"}])");
    host_.festivals_->reload();
    with_manager([&](FestivalManagerWindow& w) {
        ASSERT_EQ(w.widgets().tree->topLevelItemCount(), 3);
        EXPECT_EQ(row(w.widgets().tree, 1), (QStringList{"2", "坏的", "浮动周次", "5月 第2周 ?"}));
        EXPECT_EQ(row(w.widgets().tree, 2), (QStringList{"3", "?", "公历", "?月?日"}));
        w.widgets().tree->topLevelItem(1)->setSelected(true);
        w.widgets().tree->topLevelItem(2)->setSelected(true);
        script_.then(box(QMessageBox::Yes));
        w.widgets().del_btn->click();
        EXPECT_EQ(w.widgets().tree->topLevelItemCount(), 1);
    });
    ASSERT_EQ(host_.festivals_->festivals().size(), 1u);
    EXPECT_EQ(host_.festivals_->get_festivals_for_year(2026).at("2026-03-08"), "好的");
}

TEST_F(FestivalManagerTest, ClosingTheEditorWithoutSavingStillRefreshes)
{
    add_records(1);
    with_manager([&](FestivalManagerWindow& w) {
        // The file changes behind the window's back; the editor's close refills.
        host_.festivals_->add_festival("外来", "solar", 2, 2, false);
        script_.then(editor([](FestivalEditDialog&) {}, false));
        w.widgets().add_btn->click();
        host_.run_deferred();
        EXPECT_EQ(w.widgets().tree->topLevelItemCount(), 2);
    });
    EXPECT_EQ(host_.redraws_, 1);
    EXPECT_EQ(host_.festivals_->festivals().size(), 2u);
}

TEST_F(FestivalManagerTest, EditorRefusesABlankNameAndALunarDateWithoutTheConverter)
{
    add_records(1);
    int done = 0;
    QString text, title;
    script_.then(editor([](FestivalEditDialog& e) { fill(e, {"   "}); }));
    script_.then(box(QMessageBox::Ok, &text, &title));
    dialogs_.festival_edit_dialog(nullptr, std::nullopt, [&] { ++done; });
    host_.run_deferred();
    EXPECT_EQ(title, "错误");
    EXPECT_EQ(text, "节日名称不能为空");
    EXPECT_EQ(done, 1);
    EXPECT_EQ(host_.festivals_->festivals().size(), 1u);

    set_has_zh_date(false);
    const Json before = host_.festivals_->festivals()[0];
    script_.then(editor([](FestivalEditDialog& e) { fill(e, {"农历生日", 1, "5月", 5}); }));
    script_.then(box(QMessageBox::Ok, &text));
    dialogs_.festival_edit_dialog(nullptr, before, [&] { ++done; });
    host_.run_deferred();
    set_has_zh_date(true);
    EXPECT_EQ(text, "未安装zhdate库，无法添加农历节日");
    EXPECT_EQ(host_.festivals_->festivals()[0], before);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(host_.redraws_, 0);
}

// A full disk refuses the festival's write once it is on its way: the editor
// has closed and the festival is drawn, the file keeps what it held, and the
// next save that lands carries the festival (the user is told by the
// window's notice of failed saves).
TEST_F(FestivalManagerTest, AFestivalTheDiskRefusesIsKeptForTheNextSave)
{
    add_records(1);
    test::settle_saves();
    bool accepted = false;
    script_.then([&](QDialog& d) {
        auto& e = dynamic_cast<FestivalEditDialog&>(d);
        fill(e, {"结婚纪念日", 0, "6月", 18});
        e.widgets().buttons->button(QDialogButtonBox::Ok)->click();
        accepted = e.result() == QDialog::Accepted;
    });
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::write ? ENOSPC : 0; });
    dialogs_.festival_edit_dialog(nullptr, std::nullopt, {});
    host_.run_deferred();
    test::settle_saves();
    _set_atomic_write_fault({});
    EXPECT_TRUE(script_.done());
    EXPECT_TRUE(accepted) << "the editor never waits for the disk";
    EXPECT_EQ(host_.festivals_->festivals().size(), 2u);
    EXPECT_EQ(load_json(custom_festivals_file(), Json::array()).size(), 1u);
    host_.festivals_->save();
    EXPECT_EQ(load_json(custom_festivals_file(), Json::array()).size(), 2u);
}

TEST_F(FestivalManagerTest, EditorEntryOpensOneEditorAtATime)
{
    int first = 0, second = 0;
    dialogs_.festival_edit_dialog(nullptr, std::nullopt, [&] { ++first; });
    dialogs_.festival_edit_dialog(nullptr, std::nullopt, [&] { ++second; });
    EXPECT_EQ(host_.pending_.size(), 1u);
    // on_done may open the editor again: the flag is down by then.
    script_.then(editor(
        [&](FestivalEditDialog&) {
            dialogs_.festival_edit_dialog(nullptr, std::nullopt, [&] { ++second; }); // ignored: still open
        },
        false));
    host_.run_deferred();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(dialogs_.festival_dlg_open());

    // The queue refuses while the window closes: the editor is built at once.
    host_.refuse_defer_ = true;
    script_.then(editor([](FestivalEditDialog& e) { fill(e, {"立即"}); }));
    dialogs_.festival_edit_dialog(nullptr, std::nullopt, [&] { ++first; });
    EXPECT_EQ(first, 2);
    EXPECT_EQ(host_.festivals_->festivals().size(), 1u);
}

TEST_F(FestivalManagerTest, ARecordTheEditorCannotShowStillEndsTheRequest)
{
    int done = 0;
    dialogs_.festival_edit_dialog(nullptr, Json{{"id", 7}, {"name", "x"}, {"type", "weekday"}, {"month", 0}},
                                  [&] { ++done; });
    EXPECT_THROW(host_.run_deferred(), std::invalid_argument); // the queue logs it
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(dialogs_.festival_dlg_open());
    EXPECT_EQ(script_.opened_, 0);
}

TEST_F(FestivalManagerTest, CloudButtonsHandOverTheFestivalFile)
{
    add_records(1);
    std::function<void()> late_refresh;
    with_manager([&](FestivalManagerWindow& w) {
        w.widgets().fest_up_btn->click();
        w.widgets().fest_down_btn->click();
        ASSERT_EQ(host_.cloud_calls_.size(), 2u);
        const test::CloudCall& up = host_.cloud_calls_[0];
        EXPECT_EQ(up.mode, "upload");
        EXPECT_EQ(up.module, "festivals");
        EXPECT_EQ(up.files, QStringList{host_.data_.file("custom_festivals.json")});
        EXPECT_FALSE(up.refresh_ui);
        const test::CloudCall& down = host_.cloud_calls_[1];
        EXPECT_EQ(down.mode, "download");
        EXPECT_EQ(down.files, up.files);

        // A finished download: the file is replaced, reloaded, and the list rebuilt in place.
        test::write_bytes(host_.data_.file("custom_festivals.json"),
                          R"([{"id": 5, "name": "云端", "type": "lunar", "month": 1, "day": 1}])");
        down.reload_fn();
        down.refresh_ui();
        EXPECT_EQ(row(w.widgets().tree, 0), (QStringList{"1", "云端", "农历", "1月1日"}));
        late_refresh = down.refresh_ui;
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    late_refresh(); // the window is gone: nothing happens
    EXPECT_EQ(host_.festivals_->festivals()[0]["name"], "云端");
}

TEST_F(FestivalManagerTest, SettingsButtonOpensTheHolidaySettingsOverTheManager)
{
    with_manager([&](FestivalManagerWindow& w) {
        script_.then([&w](QDialog& d) {
            EXPECT_NE(dynamic_cast<HolidaySettingsDialog*>(&d), nullptr);
            EXPECT_EQ(d.parentWidget(), &w);
            d.accept();
        });
        w.widgets().settings_btn->click();
        EXPECT_TRUE(host_.pending_.count("holiday_settings"));
        host_.run_deferred();
    });
    EXPECT_EQ(script_.titles_, (QStringList{"自定义节日管理", "法定假日更新设置"}));
}

TEST_F(FestivalManagerTest, TwoRequestsBeforeTheQueueRunsOpenOneWindow)
{
    dialogs_.open_festival_manager();
    dialogs_.open_festival_manager();
    EXPECT_EQ(host_.pending_.size(), 1u);
    script_.then([](QDialog& d) { d.accept(); });
    host_.run_deferred();
    EXPECT_EQ(script_.opened_, 1);

    host_.refuse_defer_ = true; // closing: dropped
    dialogs_.open_festival_manager();
    EXPECT_EQ(script_.opened_, 1);
}

} // namespace
} // namespace brindle
