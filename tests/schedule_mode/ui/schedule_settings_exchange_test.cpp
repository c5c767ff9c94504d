// Export and import of the settings window, checked with Debian's openpyxl
// as an independent reader of the workbook.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_mode/schedule_workbook.h"
#include "schedule_mode/settings_table_layout.h"
#include "settings_dialog_fixture.h"
#include "support/required_tool.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace brindle::schedule_mode {
namespace {

using test::RecordingHost;
using test::ScriptedDialogs;

ScheduleConfig sample_config()
{
    ScheduleConfig cfg = default_config();
    cfg["rows"] = Json::array();
    Json row = new_row();
    row["name"] = "语文";
    row["weekdays"]["0"] = Json::array({Json{{"start", "08:00"}, {"end", "08:45"}}});
    row["play_mode"] = "单曲循环";
    row["loop_count"] = 3;
    cfg["rows"].push_back(row);
    cfg["rows"].push_back(new_row());
    return _normalize(cfg);
}

// Sheet names, then "sheet!cell=value" lines of the cells asked for.
QString read_with_openpyxl(const QString& path)
{
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, openpyxl\n"
              "wb = openpyxl.load_workbook(sys.argv[1])\n"
              "print(','.join(wb.sheetnames))\n"
              "c = wb['课程']\n"
              "print(c['A1'].value, c['A2'].value, c['H2'].value, c['J2'].value, c['A3'].value, c['J2'].data_type)\n",
              path});
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(py.readAllStandardError());
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

TEST(SettingsExchange, AnExportOpensInOpenpyxlAndImportsBackTheSame)
{
    if (!QFile::exists("/usr/bin/python3"))
        BRINDLE_SKIP_WITHOUT_TOOL("python3");
    test::TempDataDir data;
    RecordingHost host;
    ScheduleSettingsDialog d(host, sample_config());
    d.video_edit()->setText("");
    const QString chosen = data.file("a.xls");
    {
        ScriptedDialogs dialogs;
        dialogs.then(ScriptedDialogs::file(chosen));
        d._on_export();
        ASSERT_EQ(dialogs.titles(), (QStringList{"导出课表配置", "导出成功"}));
        EXPECT_EQ(dialogs.seen_[1].text, "课表配置已导出到：\n" + chosen + ".xlsx");
    }
    EXPECT_FALSE(QFile::exists(data.file("schedule.json")));
    const QString out = read_with_openpyxl(chosen + ".xlsx");
    if (out.contains("No module named"))
        BRINDLE_SKIP_WITHOUT_TOOL("python3-openpyxl");
    EXPECT_EQ(out, "全局设置,课程\nname 语文 单曲循环 3 None s");

    ScheduleSettingsDialog other(host, default_config());
    other.video_edit()->setText("");
    ScriptedDialogs dialogs;
    dialogs.then(ScriptedDialogs::file(chosen + ".xlsx"));
    dialogs.then(ScriptedDialogs::yes());
    other._on_import();
    ASSERT_EQ(dialogs.titles(), (QStringList{"导入课表配置", "确认导入", "导入成功"}));
    EXPECT_EQ(dialogs.seen_[1].text, "导入会覆盖当前所有课表设置（含铃声、播放器、课程行），确定继续？");
    EXPECT_EQ(other.table()->rowCount(), 2);
    EXPECT_EQ(other.table()->item(0, 1)->text(), "08:00-08:45");
    EXPECT_EQ(other.cfg(), _normalize(d._collect()));
    EXPECT_EQ(load_config(), other.cfg());
    EXPECT_FALSE(other.auto_save_timer()->isActive());
    EXPECT_EQ(host.reloads_.back(), other.cfg());
}

TEST(SettingsExchange, AFailedOrDeclinedImportChangesNothing)
{
    test::TempDataDir data;
    RecordingHost host;
    ScheduleSettingsDialog d(host, sample_config());
    const ScheduleConfig before = d.cfg();
    const QString list_json = data.file("list.json");
    test::write_bytes(list_json, "[1, 2]");
    {
        ScriptedDialogs dialogs;
        dialogs.then(ScriptedDialogs::file(list_json));
        d._on_import();
        ASSERT_EQ(dialogs.titles(), (QStringList{"导入课表配置", "导入失败"}));
        EXPECT_EQ(dialogs.seen_[1].text, "导入失败：不是合法的课表配置文件（顶层应为对象）");
    }
    ScheduleConfig other = default_config();
    other["video_player"] = "/bin/sh";
    const QString good = data.file("good.json");
    test::write_bytes(good, QByteArray::fromStdString(other.dump()));
    {
        ScriptedDialogs dialogs; // the question is answered No
        dialogs.then(ScriptedDialogs::file(good));
        d.video_edit()->setText("/usr/bin/vlc");
        d._on_import();
        ASSERT_EQ(dialogs.titles(), (QStringList{"导入课表配置", "确认导入"}));
        EXPECT_TRUE(dialogs.seen_[1].text.endsWith("导入后课程将用此播放器打开：/bin/sh"));
    }
    EXPECT_EQ(d.cfg(), before);
    EXPECT_EQ(d.table()->rowCount(), 2);
    EXPECT_FALSE(QFile::exists(data.file("schedule.json")));
    EXPECT_TRUE(host.reloads_.empty());
}

// A workbook naming rings that came into the music folder after the window
// opened, and one that is not there at all: the window shows each imported
// name and "确定" writes back what was imported.
TEST(SettingsExchange, AnImportKeepsItsRingsAndRemindersThroughOk)
{
    test::TempDataDir data;
    QDir().mkpath(music_dir());
    test::write_bytes(QDir(music_dir()).filePath("ding.mp3"), "x");
    RecordingHost host;
    ScheduleSettingsDialog d(host, sample_config());
    d.video_edit()->setText("");
    ASSERT_EQ(d.ring_pre_start_combo()->count(), 2); // （无） and ding.mp3

    test::write_bytes(QDir(music_dir()).filePath("start_ring.wav"), "x");
    ScheduleConfig cfg = sample_config();
    cfg[PRE_START_RING_KEY] = "start_ring.wav";
    cfg[PRE_END_RING_KEY] = "gone.wav";
    cfg["rows"][0]["start_reminder"] = "start_ring.wav";
    cfg["rows"][0]["end_reminder"] = "gone.wav";
    const QString workbook = data.file("rings.xlsx");
    export_config(cfg, workbook);
    ScriptedDialogs dialogs;
    dialogs.then(ScriptedDialogs::file(workbook));
    dialogs.then(ScriptedDialogs::yes());
    d._on_import();
    ASSERT_EQ(dialogs.titles(), (QStringList{"导入课表配置", "确认导入", "导入成功"}));
    ASSERT_EQ(load_config()[PRE_START_RING_KEY], "start_ring.wav");

    EXPECT_EQ(d.ring_pre_start_combo()->currentText(), "start_ring.wav");
    EXPECT_EQ(d.ring_pre_end_combo()->currentText(), "gone.wav（文件缺失）");
    const auto* start = qobject_cast<QComboBox*>(d.table()->cellWidget(0, COL_START_REMINDER));
    const auto* end = qobject_cast<QComboBox*>(d.table()->cellWidget(0, COL_END_REMINDER));
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->currentText(), "start_ring.wav");
    EXPECT_EQ(end->currentText(), "gone.wav（文件缺失）");
    // The list read again also offers the other files of the folder.
    EXPECT_GE(d.ring_pre_end_combo()->findData("start_ring.wav"), 0);

    d._save_and_close();
    const ScheduleConfig saved = load_config();
    EXPECT_EQ(saved[PRE_START_RING_KEY], "start_ring.wav");
    EXPECT_EQ(saved[PRE_END_RING_KEY], "gone.wav");
    EXPECT_EQ(saved["rows"][0]["start_reminder"], "start_ring.wav");
    EXPECT_EQ(saved["rows"][0]["end_reminder"], "gone.wav");
}

// An import with fewer rows: while "导入成功" is open the table shows only
// the imported rows' widgets, none of the rows that went away.
TEST(SettingsExchange, AnImportWithFewerRowsLeavesNoWidgetOfTheOldRowsOnScreen)
{
    test::TempDataDir data;
    RecordingHost host;
    ScheduleSettingsDialog d(host, default_config());
    d.resize(1200, 700);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const int rows_before = d.table()->rowCount();
    ASSERT_GT(rows_before, 2);
    const QString two_rows = data.file("two.json");
    test::write_bytes(two_rows, QByteArray::fromStdString(sample_config().dump()));

    int rows_during = -1;
    QStringList shown_strays;
    int shown_widgets = 0;
    ScriptedDialogs dialogs;
    dialogs.then(ScriptedDialogs::file(two_rows));
    dialogs.then(ScriptedDialogs::yes());
    dialogs.then([&](QDialog& box) {
        QTableWidget* table = d.table();
        rows_during = table->rowCount();
        QSet<QWidget*> current;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (QWidget* w = table->cellWidget(r, c))
                    current.insert(w);
        for (QWidget* w : table->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            ++shown_widgets;
            if (!current.contains(w))
                shown_strays << QString::fromUtf8(w->metaObject()->className());
        }
        box.reject();
    });
    d._on_import();
    ASSERT_EQ(dialogs.titles(), (QStringList{"导入课表配置", "确认导入", "导入成功"}));
    EXPECT_EQ(rows_during, 2);
    EXPECT_GT(shown_widgets, 0);
    EXPECT_TRUE(shown_strays.isEmpty()) << shown_strays.join(',').toStdString();
}

} // namespace
} // namespace brindle::schedule_mode
