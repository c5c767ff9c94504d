// The timetable settings window driven as a user would, with scripted
// answers for its dialogs and a host that records what reaches playback.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "Calendar/core/json_values.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_mode/settings_table_layout.h"
#include "settings_dialog_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace brindle::schedule_mode {
namespace {

using test::RecordingHost;
using test::ScriptedDialogs;
using test::settings_row;
using test::slot;

ScheduleConfig config_with(const std::vector<Json>& rows)
{
    ScheduleConfig cfg = default_config();
    cfg["rows"] = Json::array();
    for (const Json& r : rows)
        cfg["rows"].push_back(r);
    return _normalize(cfg);
}

QComboBox* combo_at(ScheduleSettingsDialog& d, int r, int c)
{
    return qobject_cast<QComboBox*>(d.table()->cellWidget(r, c));
}

struct SettingsWindow : ::testing::Test {
    test::TempDataDir data_;
    RecordingHost host_;
};

TEST_F(SettingsWindow, OpeningShowsTheConfigurationAndWritesNothing)
{
    ScheduleConfig cfg = config_with(
        {settings_row("语文", Json::array({slot("08:00", "08:45"), slot("10:00", "10:45")})), settings_row("数学")});
    cfg["first_col"] = "事项";
    cfg["running"] = true;
    cfg["audio_player"] = "/usr/bin/true";
    ScheduleSettingsDialog d(host_, cfg);
    EXPECT_EQ(d.windowTitle(), "课表设置");
    EXPECT_EQ(d.table()->columnCount(), 16);
    EXPECT_EQ(d.table()->horizontalHeaderItem(0)->text(), "事项");
    EXPECT_EQ(d.table()->horizontalHeaderItem(15)->text(), "循环次数");
    EXPECT_EQ(d.table()->rowCount(), 2);
    EXPECT_EQ(d.table()->item(0, 1)->text(), "08:00-08:45\n10:00-10:45");
    EXPECT_EQ(d.table()->item(1, COL_PROGRESS)->text(), "--");
    EXPECT_EQ(d.table()->item(1, COL_PROGRESS)->toolTip(), "尚未播放（课程开始后此处实时显示已播时长）");
    EXPECT_GT(d.table()->rowHeight(0), d.table()->rowHeight(1));
    EXPECT_EQ(d.run_btn()->text(), "停止");
    EXPECT_EQ(d.video_edit()->text(), "/usr/bin/true");
    EXPECT_EQ(d.ring_pre_start_combo()->width(), RING_COMBO_WIDTH);
    EXPECT_GE(d.ring_pre_start_combo()->view()->minimumWidth(), DIALOG_POPUP_WIDTH);
    EXPECT_EQ(combo_at(d, 0, COL_START_REMINDER)->currentText(), "（无）");
    EXPECT_FALSE(d.auto_save_timer()->isActive());
    d.show();
    QCoreApplication::processEvents();
    // Only the auto-save writes; with none pending, nothing is written later.
    EXPECT_FALSE(d.auto_save_timer()->isActive());
    EXPECT_FALSE(QFile::exists(data_.file("schedule.json")));
    EXPECT_TRUE(host_.reloads_.empty());
}

// The two-Hanzi width is twice the header's advance of "汉字" plus the pad,
// never below the least column width; the content-fitted columns start there.
TEST_F(SettingsWindow, TheTwoHanziWidthIsTwiceTheHeadersAdvanceOfTheTwoCharacters)
{
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文")}));
    QFont big = d.table()->horizontalHeader()->font();
    big.setPixelSize(30);
    d.table()->horizontalHeader()->setFont(big);
    const int advance = d.table()->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("汉字"));
    ASSERT_GT(advance + TWO_HANZI_PAD, AUTO_COL_MIN);
    EXPECT_EQ(d._two_hanzi_width(), 2 * advance + TWO_HANZI_PAD);

    big.setPixelSize(4);
    d.table()->horizontalHeader()->setFont(big);
    EXPECT_EQ(d._two_hanzi_width(), AUTO_COL_MIN);
}

TEST_F(SettingsWindow, SlotEntrySortsReportsEachErrorAndClearsADay)
{
    struct Case {
        QString typed;
        QString cell;    // the Monday cell afterwards
        QString warning; // text of the "时间格式有误" box, empty for none
    };
    const Case cases[] = {
        {"10:00~10:40\n08:00-08:45", "08:00-08:45\n10:00-10:40", ""},
        {"8:00-8:45", "08:00-08:45", ""},
        {"08:45-08:00", "08:00-08:45", "结束时间必须晚于开始时间：08:45-08:00"},
        {"25:00-26:00", "08:00-08:45", "时间越界：25:00-26:00"},
        {"早上八点", "08:00-08:45", "格式不对：早上八点"},
        {"", "", ""},
    };
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文")}));
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.then(ScriptedDialogs::text(c.typed));
        d._on_cell_clicked(0, 1);
        EXPECT_EQ(d.table()->item(0, 1)->text(), c.cell) << c.typed.toStdString();
        ASSERT_FALSE(dialogs.seen_.empty());
        EXPECT_EQ(dialogs.seen_[0].title, "语文 · 周一 时段");
        if (c.warning.isEmpty()) {
            EXPECT_EQ(dialogs.seen_.size(), 1u) << c.typed.toStdString();
        } else {
            ASSERT_EQ(dialogs.seen_.size(), 2u) << c.typed.toStdString();
            EXPECT_EQ(dialogs.seen_[1].title, "时间格式有误");
            EXPECT_EQ(dialogs.seen_[1].text, c.warning);
        }
    }
    EXPECT_TRUE(d.cfg()["rows"][0]["weekdays"]["0"].empty());
    EXPECT_TRUE(d.auto_save_timer()->isActive());
}

TEST_F(SettingsWindow, AnOverlappingSlotIsStoredAndWarnedAboutInAtMostTenLines)
{
    std::vector<Json> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(settings_row(QStringLiteral("课%1").arg(i), Json::array({slot("09:00", "09:30")})));
    rows.push_back(settings_row("新课"));
    ScheduleSettingsDialog d(host_, config_with(rows));
    ScriptedDialogs dialogs;
    dialogs.then(ScriptedDialogs::text("09:10-09:20"));
    d._on_cell_clicked(12, 1);
    ASSERT_EQ(dialogs.seen_.size(), 2u);
    EXPECT_EQ(dialogs.seen_[1].title, "课程时间重叠");
    EXPECT_EQ(dialogs.seen_[1].text.count('\n'), 9);
    EXPECT_EQ(d.table()->item(12, 1)->text(), "09:10-09:20");
}

struct TrackPicks : SettingsWindow {
    QString folder_ = data_.file("course");
    std::unique_ptr<ScheduleSettingsDialog> d_;
    void SetUp() override
    {
        test::make_course_folder(folder_);
        Json row = settings_row("英语", Json::array({slot("08:00", "08:45")}));
        row["course_dir"] = folder_.toStdString();
        row["start_file"] = "03.mp3";
        d_ = std::make_unique<ScheduleSettingsDialog>(host_, config_with({row}));
    }
    QComboBox* track() { return combo_at(*d_, 0, COL_TRACK); }
};

TEST_F(TrackPicks, TheListGreysFilesOutsideTodaysRange)
{
    ASSERT_EQ(track()->count(), 6);
    EXPECT_EQ(track()->itemText(0), "（从头开始）");
    EXPECT_EQ(track()->currentText(), "03.mp3");
    EXPECT_EQ(track()->property("track_start_file").toString(), "03.mp3");
    EXPECT_EQ(track()->property("sched_row").toInt(), 0);
    const bool expected[] = {false, true, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(track()->itemData(i, TRACK_OUT_OF_RANGE_ROLE).toBool(), expected[i]) << i;
        EXPECT_EQ(track()->itemData(i, Qt::ToolTipRole).toString().isEmpty(), !expected[i]) << i;
    }
    EXPECT_EQ(track()->itemData(1, Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
}

TEST_F(TrackPicks, AGreyPickAnsweredNoGoesBackToTheStartFile)
{
    ScriptedDialogs dialogs; // the question is answered No
    track()->setCurrentIndex(1);
    ASSERT_EQ(dialogs.titles(), QStringList{"非今天课程播放范围"});
    EXPECT_TRUE(dialogs.seen_[0].text.startsWith("当前文件「01.mp3」并非今天课程的播放范围。"));
    EXPECT_EQ(track()->currentText(), "03.mp3");
    EXPECT_TRUE(host_.calls_.isEmpty());
    EXPECT_EQ(d_->cfg()["rows"][0]["start_file"], "03.mp3");
}

TEST_F(TrackPicks, AGreyPickAnsweredYesMovesTheStartAndSwitches)
{
    ScriptedDialogs dialogs;
    dialogs.then(ScriptedDialogs::yes());
    track()->setCurrentIndex(1);
    EXPECT_EQ(host_.calls_, QStringList{"switch 0 01.mp3 1"});
    EXPECT_EQ(d_->cfg()["rows"][0]["start_file"], "01.mp3");
    EXPECT_EQ(d_->cfg()["rows"][0]["progress"], (Json{{"file", "01.mp3"}, {"pos", "00:00"}}));
    EXPECT_EQ(track()->property("track_start_file").toString(), "01.mp3");
    EXPECT_EQ(track()->currentText(), "01.mp3");
    EXPECT_FALSE(track()->itemData(1, TRACK_OUT_OF_RANGE_ROLE).toBool());
    EXPECT_EQ(d_->table()->item(0, COL_PROGRESS)->text(), "00:00");
    EXPECT_TRUE(d_->auto_save_timer()->isActive());
}

TEST_F(TrackPicks, AnInRangePickSwitchesOnlyAndTheHeadItemDoesNothing)
{
    ScriptedDialogs dialogs;
    track()->setCurrentIndex(0);
    EXPECT_TRUE(host_.calls_.isEmpty());
    track()->setCurrentIndex(5);
    EXPECT_TRUE(dialogs.seen_.empty());
    EXPECT_EQ(host_.calls_, QStringList{"switch 0 05.mp3 0"});
    EXPECT_EQ(d_->cfg()["rows"][0]["start_file"], "03.mp3");
    EXPECT_EQ(d_->table()->item(0, COL_PROGRESS)->text(), "00:00");
    // The start file comes from the property, not the playing entry.
    EXPECT_EQ(d_->_collect()["rows"][0]["start_file"], "03.mp3");
}

TEST_F(TrackPicks, PlaybackProgressFollowsWithoutSavingOrSwitching)
{
    d_->show_progress(0, "04.mp3", 65, 300);
    EXPECT_EQ(track()->currentText(), "04.mp3");
    EXPECT_EQ(d_->table()->item(0, COL_PROGRESS)->text(), "01:05/05:00");
    d_->show_progress(0, "", 0, 0);
    d_->show_progress(7, "04.mp3", 1, 2);
    EXPECT_FALSE(d_->auto_save_timer()->isActive());
    EXPECT_TRUE(host_.calls_.isEmpty());
    // A user's own pick still saves.
    track()->setCurrentIndex(5);
    EXPECT_TRUE(d_->auto_save_timer()->isActive());
}

TEST_F(TrackPicks, AFileThatCannotPlaySaysWhyInItsProgressCell)
{
    d_->show_progress(0, "04.mp3", 300, 300);
    d_->show_unplayable(0, QStringLiteral("没有权限"));
    d_->show_unplayable(7, QStringLiteral("没有权限"));
    EXPECT_EQ(d_->table()->item(0, COL_PROGRESS)->text(), QStringLiteral("无法播放：没有权限"));
    EXPECT_FALSE(d_->auto_save_timer()->isActive());
    EXPECT_TRUE(host_.calls_.isEmpty());
    // The next file's progress takes the cell again.
    d_->show_progress(0, "05.mp3", 1, 300);
    EXPECT_EQ(d_->table()->item(0, COL_PROGRESS)->text(), "00:01/05:00");
}

// Playback moved on past a file it could not play: the row's track list
// still names it with its cause, and so does the progress cell's tooltip,
// through the next file's progress, a save and a started-again file.
TEST_F(TrackPicks, AnUnplayableFileStaysMarkedAfterTheNextFileStarts)
{
    d_->show_progress(0, "02.mp3", 0, 0);
    d_->set_unplayable_files({{QDir(folder_).filePath("02.mp3"), QStringLiteral("没有权限")},
                              {data_.file("other/02.mp3"), QStringLiteral("格式不受支持")}});
    d_->show_progress(0, "03.mp3", 5, 300);
    auto expect_marked = [&](const char* when) {
        EXPECT_EQ(track()->itemText(2), QStringLiteral("02.mp3（无法播放：没有权限）")) << when;
        EXPECT_EQ(track()->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("无法播放：没有权限")) << when;
        EXPECT_EQ(track()->itemData(2, Qt::UserRole).toString(), "02.mp3") << when;
        EXPECT_EQ(track()->itemText(3), "03.mp3") << when;
        EXPECT_TRUE(
            d_->table()->item(0, COL_PROGRESS)->toolTip().endsWith(QStringLiteral("02.mp3（无法播放：没有权限）")))
            << when << d_->table()->item(0, COL_PROGRESS)->toolTip().toStdString();
        EXPECT_FALSE(d_->table()->item(0, COL_PROGRESS)->toolTip().contains(QStringLiteral("格式不受支持"))) << when;
    };
    expect_marked("after the next file started");
    EXPECT_EQ(track()->currentText(), "03.mp3");
    ASSERT_TRUE(d_->_save());
    expect_marked("after a save");
    EXPECT_EQ(load_config()["rows"][0]["start_file"], "03.mp3");

    d_->set_unplayable_files({});
    EXPECT_EQ(track()->itemText(2), "02.mp3");
    // Back to its plain entry, outside today's range as before.
    EXPECT_EQ(track()->itemData(2, Qt::ToolTipRole).toString(), "非今天课程播放范围，点击可将其设为新的起始文件");
    EXPECT_EQ(track()->itemData(2, Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
    EXPECT_FALSE(d_->table()->item(0, COL_PROGRESS)->toolTip().contains(QStringLiteral("无法播放")));
}

TEST_F(SettingsWindow, RingsAndPlayModes)
{
    QDir(data_.path()).mkpath("music");
    QFile(data_.file("music/ding.mp3")).open(QIODevice::WriteOnly);
    ScheduleConfig cfg = config_with({settings_row("语文")});
    cfg[PRE_START_RING_KEY] = "ding.mp3";
    cfg["rows"][0]["play_mode"] = "单曲循环";
    cfg["rows"][0]["loop_days"] = 3;
    ScheduleSettingsDialog d(host_, cfg);
    EXPECT_EQ(d.ring_pre_start_combo()->currentText(), "ding.mp3");
    d.ring_pre_start_combo()->setCurrentIndex(0);
    EXPECT_EQ(d.cfg()[PRE_START_RING_KEY], "");
    EXPECT_TRUE(d.auto_save_timer()->isActive());

    auto editable = [&](int c) { return bool(d.table()->item(0, c)->flags() & Qt::ItemIsEditable); };
    EXPECT_TRUE(editable(COL_LOOP_DAYS) && editable(COL_LOOP_COUNT));
    combo_at(d, 0, COL_PLAY_MODE)->setCurrentText("顺序播放");
    EXPECT_FALSE(editable(COL_LOOP_DAYS) || editable(COL_LOOP_COUNT));
    combo_at(d, 0, COL_PLAY_MODE)->setCurrentText("多曲循环");
    EXPECT_TRUE(editable(COL_LOOP_DAYS));
    EXPECT_FALSE(editable(COL_LOOP_COUNT));
    const Json& row = d._collect()["rows"][0];
    EXPECT_EQ(row["play_mode"], "多曲循环");
    EXPECT_EQ(row["loop_days"], 3);
}

// Sounds named in schedule.json that the music folder lacks, and one that
// differs from a listed file only in case: every opening lists and selects
// each, "确定" writes each back, and only a pick of the user's changes one.
TEST_F(SettingsWindow, StoredSoundsTheFolderLacksSurviveEveryOpeningAndOk)
{
    QDir(data_.path()).mkpath("music");
    QFile(data_.file("music/ding.mp3")).open(QIODevice::WriteOnly);
    ScheduleConfig cfg = config_with({settings_row("语文"), settings_row("数学")});
    cfg[PRE_START_RING_KEY] = "imported.wav";
    cfg[PRE_END_RING_KEY] = "moved.mp3";
    cfg["rows"][0]["start_reminder"] = "Ding.mp3";
    cfg["rows"][0]["end_reminder"] = "ding.mp3";
    cfg["rows"][1]["start_reminder"] = "renamed.mp3";
    save_config(cfg);

    struct Box {
        const char* name;
        std::function<QComboBox*(ScheduleSettingsDialog&)> combo;
        std::function<Json(const ScheduleConfig&)> stored;
        const char* value;
    };
    const Box boxes[] = {
        {"pre start ring", [](auto& d) { return d.ring_pre_start_combo(); },
         [](const auto& c) { return c[PRE_START_RING_KEY]; }, "imported.wav"},
        {"pre end ring", [](auto& d) { return d.ring_pre_end_combo(); },
         [](const auto& c) { return c[PRE_END_RING_KEY]; }, "moved.mp3"},
        {"row 1 start", [](auto& d) { return combo_at(d, 0, COL_START_REMINDER); },
         [](const auto& c) { return c["rows"][0]["start_reminder"]; }, "Ding.mp3"},
        {"row 1 end", [](auto& d) { return combo_at(d, 0, COL_END_REMINDER); },
         [](const auto& c) { return c["rows"][0]["end_reminder"]; }, "ding.mp3"},
        {"row 2 start", [](auto& d) { return combo_at(d, 1, COL_START_REMINDER); },
         [](const auto& c) { return c["rows"][1]["start_reminder"]; }, "renamed.mp3"},
    };
    for (int opening = 0; opening < 2; ++opening) {
        ScheduleSettingsDialog d(host_, load_config());
        for (const Box& box : boxes) {
            QComboBox* combo = box.combo(d);
            ASSERT_TRUE(combo) << box.name;
            EXPECT_EQ(combo->currentData().toString(), box.value) << box.name << " opening " << opening;
            const bool listed = QString(box.value) == "ding.mp3";
            EXPECT_EQ(combo->currentText(), listed ? QString(box.value) : QString(box.value) + "（文件缺失）")
                << box.name;
            // The folder's own files are still offered once each.
            EXPECT_EQ(combo->findData("ding.mp3"), 1) << box.name;
        }
        d._save_and_close();
        for (const Box& box : boxes)
            EXPECT_EQ(box.stored(load_config()), box.value) << box.name << " opening " << opening;
    }

    // The file comes back: listed plainly, still the choice.
    QFile(data_.file("music/moved.mp3")).open(QIODevice::WriteOnly);
    ScheduleSettingsDialog d(host_, load_config());
    EXPECT_EQ(d.ring_pre_end_combo()->currentText(), "moved.mp3");
    // The user's own pick of "（无）" is what changes a missing one.
    d.ring_pre_start_combo()->setCurrentIndex(0);
    combo_at(d, 1, COL_START_REMINDER)->setCurrentIndex(0);
    d._save_and_close();
    const ScheduleConfig saved = load_config();
    EXPECT_EQ(saved[PRE_START_RING_KEY], "");
    EXPECT_EQ(saved["rows"][1]["start_reminder"], "");
    EXPECT_EQ(saved[PRE_END_RING_KEY], "moved.mp3");
    EXPECT_EQ(saved["rows"][0]["start_reminder"], "Ding.mp3");
}

TEST_F(SettingsWindow, DeletingALineRenumbersTheLinesBelow)
{
    std::vector<Json> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back(settings_row(QStringLiteral("课%1").arg(i)));
    ScheduleSettingsDialog d(host_, config_with(rows));
    {
        ScriptedDialogs dialogs;
        d.table()->setCurrentCell(-1, -1);
        d._del_row();
        ASSERT_EQ(dialogs.seen_.size(), 1u);
        EXPECT_EQ(dialogs.seen_[0].text, "请先选中要删除的行。");
    }
    d.table()->item(2, 0)->setText("改过的课3");
    d.table()->setCurrentCell(1, 0);
    d._del_row();
    ASSERT_EQ(d.table()->rowCount(), 4);
    ASSERT_EQ(d.cfg()["rows"].size(), 4u);
    EXPECT_EQ(d.cfg()["rows"][1]["name"], "改过的课3");
    EXPECT_EQ(combo_at(d, 1, COL_PLAY_MODE)->property("sched_row").toInt(), 1);
    EXPECT_EQ(combo_at(d, 3, COL_TRACK)->property("sched_row").toInt(), 3);
    combo_at(d, 1, COL_PLAY_MODE)->setCurrentText("单曲循环");
    EXPECT_TRUE(d.table()->item(1, COL_LOOP_COUNT)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(d.table()->item(2, COL_LOOP_COUNT)->flags() & Qt::ItemIsEditable);
    d._add_row();
    EXPECT_EQ(d.table()->rowCount(), 5);
    EXPECT_EQ(d.cfg()["rows"][1]["name"], "改过的课3");
}

// Enter wherever the grid holds the focus edits or commits there and never
// presses 增加一行 or 删除选中行.
TEST_F(SettingsWindow, EnterInTheGridEditsTheCellAndAddsNoRow)
{
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文"), settings_row("数学")}));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTableWidget* table = d.table();
    const auto press_enter = [&](QWidget* at) {
        QTest::keyClick(at, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(table->rowCount(), 2);
        EXPECT_TRUE(d.isVisible());
    };
    table->setFocus();
    table->setCurrentCell(0, COL_FIRST_DAY); // read only: picked by a click
    press_enter(table);
    table->setCurrentCell(1, COL_NAME);
    press_enter(table);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && table->isAncestorOf(editor)) << "Enter opens the name's editor";
    editor->setText("英语");
    press_enter(editor);
    EXPECT_EQ(table->item(1, COL_NAME)->text(), "英语");
    QComboBox* mode = combo_at(d, 0, COL_PLAY_MODE);
    mode->setFocus();
    press_enter(mode);
}

// A stored sound the folder lacks is shown with its name's end; hovering the
// box names the file whole.
TEST_F(SettingsWindow, AMissingSoundsFullNameIsInItsCellsTip)
{
    const QString name = QStringLiteral("上课铃声（二〇二四年秋季学期教学楼东侧新版）.wav");
    ScheduleConfig cfg = config_with({settings_row("语文")});
    cfg["rows"][0]["start_reminder"] = name.toStdString();
    ScheduleSettingsDialog d(host_, cfg);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QComboBox* combo = combo_at(d, 0, COL_START_REMINDER);
    QHelpEvent hover(QEvent::ToolTip, combo->rect().center(), combo->mapToGlobal(combo->rect().center()));
    QApplication::sendEvent(combo, &hover);
    EXPECT_TRUE(combo->toolTip().contains(name)) << combo->toolTip().toStdString();
    EXPECT_TRUE(combo->toolTip().contains("音乐文件夹中没有此文件"));
}

TEST_F(SettingsWindow, ConfirmWithOverlapsWarnsTwiceThenSavesAndCloses)
{
    const Json both = Json::array({slot("08:00", "09:00")});
    ScheduleConfig cfg = config_with({settings_row("甲", both), settings_row("乙", both)});
    cfg["rows"][0]["weekdays"]["1"] = both;
    cfg["rows"][1]["weekdays"]["1"] = both;
    cfg["rows"][0]["play_mode"] = "单曲循环";
    ScheduleSettingsDialog d(host_, _normalize(cfg));
    d.show();
    d.table()->item(0, 0)->setText("甲班");
    ScriptedDialogs dialogs;
    d.close_btn()->click();
    EXPECT_EQ(dialogs.titles(), (QStringList{"课程时间重叠（共 2 处）", "课程时间重叠（共 2 处，已保存但请修正）"}));
    EXPECT_EQ(load_config()["rows"][0]["name"], "甲班");
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.auto_save_timer()->isActive());
    EXPECT_TRUE(host_.calls_.contains("status 课表设置已保存"));
    EXPECT_EQ(host_.reloads_.size(), 1u);
}

TEST_F(SettingsWindow, TheLoopWarningNamesTenOfTwelveRows)
{
    std::vector<Json> rows(12, settings_row("循环"));
    for (Json& r : rows)
        r["play_mode"] = "单曲循环";
    ScheduleSettingsDialog d(host_, config_with(rows));
    ScriptedDialogs dialogs;
    d._save_and_close();
    ASSERT_EQ(dialogs.titles(), QStringList{"循环参数不完整"});
    const QStringList lines = dialogs.seen_[0].text.split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "第 1 行「单曲循环」需至少设置循环天数或循环次数之一。");
    EXPECT_EQ(lines[9], "第 10 行「单曲循环」需至少设置循环天数或循环次数之一。");
}

TEST_F(SettingsWindow, TenQuickEditsWriteOnce)
{
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文")}));
    // What the edits post is handled between them, but no timer runs: a
    // pause of the auto-save's length between two edits on a loaded machine
    // would save one in the middle.
    for (int i = 0; i < 10; ++i) {
        d.table()->item(0, COL_LOOP_DAYS)->setText(QString::number(i));
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_FALSE(QFile::exists(data_.file("schedule.json")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host_.reloads_.empty(); }, 10000));
    EXPECT_FALSE(d.auto_save_timer()->isActive());
    EXPECT_EQ(host_.reloads_.size(), 1u);
    EXPECT_EQ(load_config()["rows"][0]["loop_days"], 9);
}

TEST_F(SettingsWindow, AFailedSaveSaysSoAndKeepsTheRunState)
{
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文")}));
    // A folder in the file's place makes every write fail, also for root.
    QDir(data_.path()).mkpath("schedule.json/x");
    ScriptedDialogs dialogs;
    d.run_btn()->click();
    ASSERT_EQ(dialogs.titles(), QStringList{"保存失败"});
    EXPECT_TRUE(dialogs.seen_[0].text.startsWith("保存失败："));
    EXPECT_EQ(d.run_btn()->text(), "启动");
    EXPECT_FALSE(json_truthy(d.cfg().value("running", Json())));
    EXPECT_TRUE(host_.calls_.isEmpty());
    d.show();
    d.close_btn()->click();
    EXPECT_TRUE(d.isVisible()); // 确定 keeps the window open
    testing::internal::CaptureStdout();
    d._auto_save();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[_auto_save] 自动保存失败: "), std::string::npos);
    // The edits that start automatic saves are told about once: after the
    // start and the close, one box for the first automatic save only.
    ASSERT_EQ(dialogs.titles(), (QStringList{"保存失败", "保存失败", "保存失败"}));
    EXPECT_TRUE(dialogs.seen_[2].text.startsWith("保存失败：")) << dialogs.seen_[2].text.toStdString();
    d._auto_save();
    EXPECT_EQ(dialogs.seen_.size(), 3u);
}

TEST_F(SettingsWindow, StartingSavesTheRunStateAndTellsTheHost)
{
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文")}));
    d.run_btn()->click();
    EXPECT_EQ(d.run_btn()->text(), "停止");
    EXPECT_EQ(load_config()["running"], true);
    EXPECT_EQ(host_.calls_, QStringList{"running 1"});
    d.run_btn()->click();
    EXPECT_EQ(d.run_btn()->text(), "启动");
    EXPECT_EQ(load_config()["running"], false);
}

TEST_F(SettingsWindow, TheHeaderTogglesTheFirstTitleAndThePickersFillTheirFields)
{
    ScheduleSettingsDialog d(host_, config_with({settings_row("语文")}));
    d._on_header_clicked(3);
    EXPECT_EQ(d.table()->horizontalHeaderItem(0)->text(), "课程");
    d._on_header_clicked(0);
    EXPECT_EQ(d.table()->horizontalHeaderItem(0)->text(), "事项");
    EXPECT_EQ(d.cfg()["first_col"], "事项");
    d._on_header_clicked(0);
    EXPECT_EQ(d.table()->horizontalHeaderItem(0)->text(), "课程");

    const QString empty = data_.file("empty");
    QDir().mkpath(empty);
    {
        ScriptedDialogs dialogs;
        dialogs.then(ScriptedDialogs::file(empty));
        d._on_cell_clicked(0, COL_COURSE_DIR);
        ASSERT_EQ(dialogs.titles(), (QStringList{"选择课程文件目录", "课程目录"}));
        EXPECT_EQ(dialogs.seen_[1].text, "该目录（含子目录）里没有音视频课程文件。");
    }
    EXPECT_EQ(d.table()->item(0, COL_COURSE_DIR)->text(), empty);
    const QString course = data_.file("course");
    test::make_course_folder(course);
    {
        ScriptedDialogs dialogs;
        dialogs.then(ScriptedDialogs::file(course));
        d._pick_course_dir(0);
        EXPECT_EQ(dialogs.titles(), QStringList{"选择课程文件目录"});
    }
    EXPECT_EQ(combo_at(d, 0, COL_TRACK)->count(), 6);
    EXPECT_EQ(d._collect()["rows"][0]["course_dir"], course.toStdString());
    EXPECT_TRUE(host_.calls_.isEmpty());

    d.auto_save_timer()->stop();
    const QString player = data_.file("mpv");
    test::write_bytes(player, "#!/bin/sh\n");
    {
        ScriptedDialogs dialogs;
        dialogs.then(ScriptedDialogs::file(player));
        d._on_pick_video();
        EXPECT_EQ(dialogs.titles(), QStringList{"选择播放器"});
    }
    EXPECT_EQ(d.video_edit()->text(), player);
    EXPECT_FALSE(d.auto_save_timer()->isActive());
}

TEST(SettingsValues, LoopCellsReadAsNonNegativeWholeNumbers)
{
    const std::pair<QString, long long> cases[] = {{" 7 ", 7}, {"", 0},      {"abc", 0}, {"2.5", 0},
                                                   {"-3", 0},  {"１２", 12}, {"+4", 4}};
    for (const auto& [text, expected] : cases) {
        QTableWidgetItem item(text);
        EXPECT_EQ(ScheduleSettingsDialog::_int_item(&item), expected) << text.toStdString();
    }
    EXPECT_EQ(ScheduleSettingsDialog::_int_item(nullptr), 0);
}

} // namespace
} // namespace brindle::schedule_mode
