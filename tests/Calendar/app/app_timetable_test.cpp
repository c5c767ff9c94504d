// Timetable playback in the main window: the real backend and engine as the
// window's timetable port, the "课表设置" entry, the status texts of course
// starts, switching on and off, and the row changes reaching the settings
// window's view.
#include "Calendar/app/app_schedule_settings.h"
#include "Calendar/app/app_timetable.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "recording_features.h"
#include "schedule_player/schedule_backend.h"
#include "schedule_player/schedule_engine.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brindle {
namespace {

void run_due_timetable(BrindleCalendarApp& w)
{
    for (int i = 0; i < 5; ++i)
        w.defer_queue().fire();
}

AppFeatures playing_features()
{
    AppFeatures f = AppFeatures::null_features();
    f.timetable.reset(); // the window makes its own
    return f;
}

class RecordingSettingsView final : public ScheduleSettingsView {
public:
    void open() override { calls_ << "open"; }
    void show_progress(int row, const QString& file, int pos, int duration) override
    {
        calls_ << QString("progress %1 %2 %3 %4").arg(row).arg(file).arg(pos).arg(duration);
    }
    void show_unplayable(int row, const QString& reason) override
    {
        calls_ << QString("unplayable %1 %2").arg(row).arg(reason);
    }
    void show_unplayable_files(const QHash<QString, QString>& files) override
    {
        QStringList named;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            named << it.key() + "=" + it.value();
        named.sort();
        calls_ << "files " + named.join(',');
    }
    void merge_row_change(const schedule_player::ScheduleRowChange& c) override
    {
        calls_ << QString("merge %1 %2 %3 %4").arg(c.row).arg(c.course_dir, c.file, c.pos);
    }
    QStringList calls_;
};

TEST(AppTimetable, WithTheTimetableAbsentTheSettingsButtonSaysTheModuleIsMissing)
{
    test::TempDataDir data;
    auto log = std::make_shared<test::CallLog>();
    log->modules_present = false;
    BrindleCalendarApp w(test::recording_features(log));
    QStringList texts;
    set_dialog_answer_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            texts << box->text();
        d.reject();
    });
    w.widgets().schedule_settings_btn->click();
    w.widgets().schedule_settings_btn->click(); // a second press before the deferred build
    EXPECT_TRUE(texts.isEmpty());
    run_due_timetable(w);
    set_dialog_answer_hook({});
    EXPECT_EQ(texts, QStringList{"课表模块未加载（schedule_mode 缺失或导入失败）。"});
    EXPECT_FALSE(w.state().schedule_settings_busy);
}

TEST(AppTimetable, TheWindowPlaysThroughTheRealBackendAndEngine)
{
    test::TempDataDir data;
    BrindleCalendarApp w(playing_features());
    auto* timetable = dynamic_cast<AppTimetable*>(w.features().timetable.get());
    ASSERT_NE(timetable, nullptr);
    ASSERT_TRUE(w.state().schedule_engine);
    ASSERT_NE(timetable->engine(), nullptr);

    auto view = std::make_unique<RecordingSettingsView>();
    RecordingSettingsView* seen = view.get();
    timetable->set_settings_view(std::move(view));
    w.widgets().schedule_settings_btn->click();
    run_due_timetable(w);
    EXPECT_EQ(seen->calls_, QStringList{"open"});

    // Reports from the engine thread land queued on the GUI thread.
    std::thread engine([b = timetable->backend()] {
        b->on_status("课表：语文 进行中");
        b->on_progress(1, "a/1.mp3", 65, 300);
        b->on_config_changed({1, "/c/yw", "a/1.mp3", "00:01", std::nullopt});
    });
    engine.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->calls_.size() == 3; }, 5000));
    EXPECT_EQ(w.widgets().status_label->text(), "课表：语文 进行中");
    EXPECT_EQ(seen->calls_.mid(1), (QStringList{"progress 1 a/1.mp3 65 300", "merge 1 /c/yw a/1.mp3 00:01"}));
}

TEST(AppTimetable, AFileThePlayersCannotPlayIsToldInTheStatusBarAndTheProgressCell)
{
    test::TempDataDir data;
    BrindleCalendarApp w(playing_features());
    auto* timetable = dynamic_cast<AppTimetable*>(w.features().timetable.get());
    ASSERT_NE(timetable, nullptr);
    auto view = std::make_unique<RecordingSettingsView>();
    RecordingSettingsView* seen = view.get();
    timetable->set_settings_view(std::move(view));

    emit timetable->backend()->sig_course_failed(QStringLiteral("/课程/01_第一课.wav"), QStringLiteral("没有权限"));
    EXPECT_EQ(w.widgets().status_label->text(), QStringLiteral("课表：无法播放 01_第一课.wav（没有权限）"));
    emit timetable->backend()->sig_tip_failed(QStringLiteral("/music/铃.wav"), QStringLiteral("格式不受支持"));
    EXPECT_EQ(w.widgets().status_label->text(), QStringLiteral("课表：提醒音无法播放 铃.wav（格式不受支持）"));
    emit timetable->backend()->sig_course_unplayable(2, QStringLiteral("没有权限"));
    EXPECT_EQ(seen->calls_, (QStringList{"files /课程/01_第一课.wav=没有权限", "unplayable 2 没有权限"}));
}

// The clock takes the status line a second later: the failed files stay
// with the timetable, for the settings window open now or opened later,
// until each is started again.
TEST(AppTimetable, UnplayableFilesAreKeptUntilEachIsStartedAgain)
{
    test::TempDataDir data;
    BrindleCalendarApp w(playing_features());
    auto* timetable = dynamic_cast<AppTimetable*>(w.features().timetable.get());
    ASSERT_NE(timetable, nullptr);
    auto view = std::make_unique<RecordingSettingsView>();
    RecordingSettingsView* seen = view.get();
    timetable->set_settings_view(std::move(view));

    const QString first = data.file("课程/01.wav");
    const QString second = data.file("课程/02.wav");
    emit timetable->backend()->sig_course_failed(first, QStringLiteral("没有权限"));
    emit timetable->backend()->sig_course_failed(second, QStringLiteral("格式不受支持"));
    timetable->_schedule_play_course_main(data.file("课程/03.wav"), 0, false);
    ASSERT_EQ(timetable->unplayable_files().size(), 2);
    EXPECT_EQ(timetable->unplayable_files().value(first), QStringLiteral("没有权限"));
    timetable->_schedule_play_course_main(first, 0, false);
    EXPECT_EQ(timetable->unplayable_files().keys(), QStringList{second});
    EXPECT_EQ(seen->calls_,
              (QStringList{"files " + first + "=没有权限", "files " + first + "=没有权限," + second + "=格式不受支持",
                           "files " + second + "=格式不受支持"}));
    timetable->_schedule_stop_course_main();
}

TEST(AppTimetable, APlayerThatCannotStartShowsTheFallbackTextAndPlaysBuiltIn)
{
    test::TempDataDir data;
    BrindleCalendarApp w(playing_features());
    auto* timetable = dynamic_cast<AppTimetable*>(w.features().timetable.get());
    ASSERT_NE(timetable, nullptr);
    const QString player = data.file("player.sh");
    QFile f(player);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    ::chmod(player.toLocal8Bit().constData(), 0644);
    timetable->_schedule_engine_reload(Json{{"audio_player", player.toStdString()}});
    timetable->_schedule_play_course_main(data.file("c.mp3"), 5, false);
    EXPECT_TRUE(w.widgets().status_label->text().startsWith("课表：外部播放器启动失败，已改用内置播放（"));
    EXPECT_TRUE(w.widgets().status_label->text().endsWith("）"));
    EXPECT_EQ(timetable->backend()->mode(), "internal");
    timetable->_schedule_stop_course_main();
    EXPECT_EQ(timetable->backend()->mode(), "idle");
}

TEST(AppTimetable, SwitchingOnStartsOneEngineThreadAndSwitchingOffStopsTheCourse)
{
    test::TempDataDir data;
    BrindleCalendarApp w(playing_features());
    auto* timetable = dynamic_cast<AppTimetable*>(w.features().timetable.get());
    ASSERT_NE(timetable, nullptr);
    EXPECT_TRUE(timetable->_schedule_engine_set_running(true, Json::object(), true));
    EXPECT_FALSE(timetable->_schedule_engine_set_running(true, Json::object())); // already running
    EXPECT_TRUE(timetable->engine()->is_running());
    timetable->_schedule_play_course_main(data.file("c.mp3"), 0, false);
    EXPECT_FALSE(timetable->_schedule_engine_set_running(false));
    EXPECT_EQ(timetable->backend()->mode(), "idle");
    timetable->stop_engine(3.0);
    EXPECT_FALSE(timetable->engine()->is_running());
    EXPECT_FALSE(timetable->_schedule_switch_track(Json("x"), "a.mp3"));
    EXPECT_TRUE(timetable->_schedule_switch_track(Json(0), "a.mp3"));
}

TEST(AppTimetable, TheSettingsEntryOpensOneWindowAndPlaybackWritesIntoIt)
{
    test::TempDataDir data;
    BrindleCalendarApp w(playing_features());
    auto* timetable = dynamic_cast<AppTimetable*>(w.features().timetable.get());
    ASSERT_NE(timetable, nullptr);
    auto* settings = dynamic_cast<AppScheduleSettings*>(timetable->settings_view());
    ASSERT_NE(settings, nullptr);
    w.widgets().schedule_settings_btn->click();
    run_due_timetable(w);
    QPointer<schedule_mode::ScheduleSettingsDialog> first = settings->dialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->table()->rowCount(), 10);
    w.widgets().schedule_settings_btn->click(); // a second press raises the same window
    run_due_timetable(w);
    EXPECT_EQ(settings->dialog(), first.data());

    timetable->_schedule_progress_main(0, "", 65, 300);
    EXPECT_EQ(first->table()->item(0, 12)->text(), "--");
    timetable->_schedule_config_changed_main({0, "", "a.mp3", "00:02", std::nullopt});
    EXPECT_EQ(first->cfg()["rows"][0]["progress"]["pos"], "00:02");
    // The open window shows the stored resume point at once.
    EXPECT_EQ(first->table()->item(0, 12)->text(), "00:02");
    EXPECT_EQ(first->table()->item(0, 12)->toolTip(), "正在/上次播放：a.mp3  00:02");
    EXPECT_FALSE(first->auto_save_timer()->isActive());
    // A change for a row the window does not have, or for another course
    // folder, leaves the cells alone.
    timetable->_schedule_config_changed_main({0, "/other", "b.mp3", "00:09", std::nullopt});
    timetable->_schedule_config_changed_main({99, "", "b.mp3", "00:09", std::nullopt});
    EXPECT_EQ(first->table()->item(0, 12)->text(), "00:02");
    EXPECT_FALSE(first->auto_save_timer()->isActive());

    first->run_btn()->click();
    EXPECT_TRUE(w.state().schedule_running);
    EXPECT_TRUE(timetable->engine()->is_running());
    first->run_btn()->click();
    EXPECT_FALSE(w.state().schedule_running);

    first->table()->item(0, 0)->setText("语文");
    set_dialog_answer_hook([](QDialog& d) { d.reject(); });
    first->close_btn()->click();
    set_dialog_answer_hook({});
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(w.widgets().status_label->text(), "课表设置已保存");
    w.widgets().schedule_settings_btn->click();
    run_due_timetable(w);
    ASSERT_NE(settings->dialog(), nullptr);
    EXPECT_NE(settings->dialog(), first.data());
    EXPECT_EQ(settings->dialog()->table()->item(0, 0)->text(), "语文");
    timetable->stop_engine(3.0);
}

} // namespace
} // namespace brindle
