#include "schedule_mode/schedule_workbook.h"
#include "xlsx/xlsx_writer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::schedule_mode;

namespace {

// What openpyxl makes of a workbook: per sheet its name, every cell's value
// and data type, whether any cell carries a style, and the frozen pane.
const char* const kWorkbookOracle = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    out.append({"name": ws.title, "freeze": ws.freeze_panes,
                "styled": any(c.has_style for row in ws.iter_rows() for c in row),
                "cells": [[[c.value, c.data_type] for c in row] for row in ws.iter_rows()]})
print(json.dumps(out, ensure_ascii=False))
)PY";

QJsonArray openpyxl_sheets(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kWorkbookOracle), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

ScheduleConfig dialog_config()
{
    ScheduleConfig cfg = default_config();
    cfg["first_col"] = "事项";
    cfg["audio_player"] = "/bin/sh";
    cfg["video_player"] = "";
    cfg["pre_start_ring"] = "铃声 1.mp3";
    cfg["pre_end_ring"] = "0123";
    cfg["reminder_seconds"] = 90;
    cfg["running"] = true;
    Json rows = Json::array();
    for (int i = 0; i < 3; ++i) {
        ScheduleRow row = new_row();
        row["name"] = i == 0 ? "=1+1" : i == 1 ? "0123" : "True";
        for (int day = 0; day < 7; ++day)
            row["weekdays"][std::to_string(day)] =
                Json::array({Json{{"start", "08:0" + std::to_string(day)}, {"end", "08:45"}},
                             Json{{"start", "19:00"}, {"end", "20:30"}}});
        row["start_reminder"] = "上课啦.mp3";
        row["course_dir"] = "/home/学生/课程 " + std::to_string(i);
        row["start_file"] = "第1单元/01.mp3";
        row["progress"] = Json{{"file", "第1单元/02.mp3"}, {"pos", "12.5"}};
        row["play_mode"] = i == 2 ? "多曲循环" : "单曲循环";
        row["loop_days"] = 3 + i;
        row["loop_count"] = 2;
        rows.push_back(row);
    }
    cfg["rows"] = rows;
    return _normalize(cfg);
}

// A hand-made workbook written with typed cells, as a spreadsheet program would keep them.
struct HandSheet {
    QString name;
    std::vector<XlsxRow> rows;
};

void write_hand_workbook(const QString& path, const std::vector<HandSheet>& sheets)
{
    XlsxWriter writer(sheets.front().name);
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0)
            writer.add_sheet(sheets[i].name);
        for (const XlsxRow& row : sheets[i].rows)
            writer.append_row(row);
    }
    writer.save(path);
}

HandSheet globals_sheet(std::vector<XlsxRow> extra = {})
{
    HandSheet sheet{QStringLiteral("全局设置"), {{QStringLiteral("键"), QStringLiteral("值")}}};
    for (XlsxRow& row : extra)
        sheet.rows.push_back(std::move(row));
    return sheet;
}

QString error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(ScheduleWorkbook, ExportThenImportGivesTheSameConfiguration)
{
    QTemporaryDir dir;
    const ScheduleConfig cfg = dialog_config();
    const QString path = dir.filePath("新建/子目录/课表.xlsx");
    EXPECT_EQ(export_config(cfg, path), path);
    EXPECT_EQ(import_config(path), cfg);
    EXPECT_EQ(QDir(dir.filePath("新建/子目录")).entryList(QDir::Files | QDir::Hidden), QStringList{"课表.xlsx"});

    // Exporting again replaces the file.
    ScheduleConfig changed = cfg;
    changed["rows"][0]["name"] = "改过";
    export_config(changed, path);
    EXPECT_EQ(import_config(path)["rows"][0]["name"], "改过");
}

TEST(ScheduleWorkbook, OpenpyxlSeesTwoSheetsOfPlainTextCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("课表.xlsx");
    export_config(dialog_config(), path);
    const QJsonArray sheets = openpyxl_sheets(path);
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject globals = sheets[0].toObject();
    const QJsonObject courses = sheets[1].toObject();
    EXPECT_EQ(globals["name"].toString(), "全局设置");
    EXPECT_EQ(courses["name"].toString(), "课程");
    for (const QJsonObject& sheet : {globals, courses}) {
        EXPECT_FALSE(sheet["styled"].toBool());
        EXPECT_TRUE(sheet["freeze"].isNull());
        for (const QJsonValue& row : sheet["cells"].toArray())
            for (const QJsonValue& cell : row.toArray()) {
                const QJsonArray pair = cell.toArray();
                if (!pair[0].isNull())
                    EXPECT_EQ(pair[1].toString(), "s") << pair[0].toVariant().toString().toStdString();
            }
    }
    const QJsonArray grows = globals["cells"].toArray();
    ASSERT_EQ(grows.size(), 9);
    const char* expected_globals[][2] = {{"键", "值"},
                                         {"version", "1"},
                                         {"first_col", "事项"},
                                         {"audio_player", "/bin/sh"},
                                         {"video_player", nullptr},
                                         {"pre_start_ring", "铃声 1.mp3"},
                                         {"pre_end_ring", "0123"},
                                         {"reminder_seconds", "90"},
                                         {"running", "True"}};
    for (int r = 0; r < 9; ++r) {
        const QJsonArray row = grows[r].toArray();
        EXPECT_EQ(row[0].toArray()[0].toString(), QString::fromUtf8(expected_globals[r][0]));
        if (expected_globals[r][1])
            EXPECT_EQ(row[1].toArray()[0].toString(), QString::fromUtf8(expected_globals[r][1]));
        else
            EXPECT_TRUE(row[1].toArray()[0].isNull());
    }
    const QJsonArray crows = courses["cells"].toArray();
    ASSERT_EQ(crows.size(), 4);
    QStringList header;
    for (const QJsonValue& cell : crows[0].toArray())
        header << cell.toArray()[0].toString();
    EXPECT_EQ(header,
              (QStringList{"name", "weekdays", "start_reminder", "end_reminder", "course_dir", "start_file", "progress",
                           "play_mode", "loop_days", "loop_count"}));
    const QJsonArray first = crows[1].toArray();
    EXPECT_EQ(first[0].toArray()[0].toString(), "=1+1");
    EXPECT_EQ(first[1].toArray()[0].toString().toStdString().substr(0, 62),
              R"({"0": [{"start": "08:00", "end": "08:45"}, {"start": "19:00", )");
    EXPECT_TRUE(first[3].toArray()[0].isNull()); // empty end reminder: empty cell
    EXPECT_EQ(first[6].toArray()[0].toString(), R"({"file": "第1单元/02.mp3", "pos": "12.5"})");
    EXPECT_EQ(first[8].toArray()[0].toString(), "3");
    EXPECT_EQ(crows[2].toArray()[0].toArray()[0].toString(), "0123");
    EXPECT_EQ(crows[3].toArray()[0].toArray()[0].toString(), "True");
}

TEST(ScheduleWorkbook, HandMadeWorkbooks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hand.xlsx");
    const XlsxValue none;
    HandSheet courses{
        QStringLiteral("课程"),
        {{QStringLiteral("extra"), QStringLiteral(" loop_days "), QStringLiteral("name"), QStringLiteral("weekdays"),
          QStringLiteral("loop_count"), QStringLiteral("name")},
         {QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("ignored"),
          QStringLiteral(R"({"1": [{"start": "09:00", "end": "09:40"}]})"), 3.9, QStringLiteral(" 语文 ")},
         {},
         {none, QStringLiteral("3.5"), none, QStringLiteral("not json"), std::int64_t(7), std::int64_t(12)},
         {none, none, none, QStringLiteral("[1, 2]"), true, QStringLiteral("=1+1")}}};
    write_hand_workbook(path,
                        {courses,
                         globals_sheet({{QStringLiteral(" version "), std::int64_t(7)},
                                        {QStringLiteral("Version"), std::int64_t(9)},
                                        {QStringLiteral("audio_player"), QStringLiteral("/no/such/player")},
                                        {QStringLiteral("video_player"), QStringLiteral("/bin/sh")},
                                        {QStringLiteral("reminder_seconds"), QStringLiteral("5000")},
                                        {QStringLiteral("running"), QStringLiteral(" yes ")},
                                        {QStringLiteral("first_col"), QStringLiteral("事项")},
                                        {QStringLiteral("first_col"), QStringLiteral("课程")}})});
    const ScheduleConfig cfg = import_config(path);
    EXPECT_EQ(cfg["version"], 1);
    EXPECT_EQ(cfg["audio_player"], ""); // no such program: the built-in player
    EXPECT_EQ(cfg["video_player"], "/bin/sh");
    EXPECT_EQ(cfg["reminder_seconds"], 3600);
    EXPECT_EQ(cfg["running"], true);
    EXPECT_EQ(cfg["first_col"], "课程"); // the lower row wins
    const Json& rows = cfg["rows"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["name"], " 语文 ");
    EXPECT_EQ(rows[0]["loop_days"], 3);
    EXPECT_EQ(rows[0]["loop_count"], 3);
    EXPECT_EQ(rows[0]["weekdays"]["1"], Json::parse(R"([{"start": "09:00", "end": "09:40"}])"));
    EXPECT_EQ(rows[1], new_row()); // a blank line: all defaults
    EXPECT_EQ(rows[2]["name"], "12");
    EXPECT_EQ(rows[2]["loop_days"], 0);
    EXPECT_EQ(rows[2]["loop_count"], 7);
    EXPECT_EQ(rows[2]["weekdays"], new_row()["weekdays"]);
    EXPECT_EQ(rows[3]["name"], "=1+1");
    EXPECT_EQ(rows[3]["loop_days"], 0);
    EXPECT_EQ(rows[3]["weekdays"], new_row()["weekdays"]);
}

TEST(ScheduleWorkbook, RunningAndReminderCells)
{
    QTemporaryDir dir;
    struct Case {
        XlsxValue running;
        bool expected;
    };
    const Case running_cases[] = {
        {QStringLiteral("TRUE"), true},
        {QStringLiteral(" yes "), true},
        {QStringLiteral("On"), true},
        {QStringLiteral("1"), true},
        {std::int64_t(1), true},
        {true, true},
        {QStringLiteral("是"), false},
        {QStringLiteral("0"), false},
        {QStringLiteral("1.0"), false},
        {XlsxValue{}, false},
        {false, false},
    };
    int n = 0;
    for (const Case& c : running_cases) {
        const QString path = dir.filePath(QStringLiteral("r%1.xlsx").arg(n++));
        write_hand_workbook(path, {globals_sheet({{QStringLiteral("running"), c.running}})});
        EXPECT_EQ(import_config(path)["running"], c.expected) << n;
    }
    struct Reminder {
        XlsxValue cell;
        int seconds;
    };
    const Reminder reminder_cases[] = {{XlsxValue{}, 60},           {QStringLiteral("5000"), 3600},
                                       {QStringLiteral("abc"), 60}, {45.8, 45},
                                       {QStringLiteral("-5"), 0},   {QStringLiteral("１２０"), 120}};
    for (const Reminder& c : reminder_cases) {
        const QString path = dir.filePath(QStringLiteral("s%1.xlsx").arg(n++));
        write_hand_workbook(path, {globals_sheet({{QStringLiteral("reminder_seconds"), c.cell}})});
        const ScheduleConfig cfg = import_config(path);
        EXPECT_EQ(cfg["reminder_seconds"], c.seconds) << n;
        EXPECT_EQ(cfg["rows"].size(), 10u); // no course sheet: the default rows
    }
    const QString missing = dir.filePath("none.xlsx");
    write_hand_workbook(missing, {globals_sheet()});
    EXPECT_EQ(import_config(missing)["running"], false);
    EXPECT_EQ(import_config(missing)["reminder_seconds"], 60);
}

TEST(ScheduleWorkbook, ErrorsAndFileKinds)
{
    QTemporaryDir dir;
    auto write_text = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return dir.filePath(name);
    };
    EXPECT_EQ(error_of([&] { export_config(default_config(), ""); }), "导出路径为空");
    EXPECT_TRUE(error_of([&] {
                    export_config(Json::parse(R"({"rows": 5})"), dir.filePath("x.xlsx"));
                }).startsWith("课表配置内容无法读取"));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.xlsx")));
    EXPECT_EQ(error_of([&] { import_config(""); }), "文件不存在：");
    EXPECT_EQ(error_of([&] { import_config(dir.path()); }), "文件不存在：" + dir.path());
    EXPECT_EQ(error_of([&] { import_config(dir.filePath("x.xlsx")); }), "文件不存在：" + dir.filePath("x.xlsx"));

    const QString no_globals = dir.filePath("other.xlsx");
    write_hand_workbook(no_globals, {{QStringLiteral("课程"), {{QStringLiteral("name")}}}});
    EXPECT_EQ(error_of([&] { import_config(no_globals); }), "不是合法的课表 Excel（缺少「全局设置」工作表）");
    EXPECT_NE(error_of([&] { import_config(write_text("fake.xlsx", "{\"rows\": []}")); }), "<no error>");

    EXPECT_EQ(error_of([&] { import_config(write_text("list.json", "[1]")); }),
              "不是合法的课表配置文件（顶层应为对象）");
    EXPECT_EQ(error_of([&] { import_config(write_text("num.json", R"({"rows": [1]})")); }),
              "不是合法的课表配置文件（缺少 rows 列表）");
    EXPECT_EQ(error_of([&] { import_config(write_text("norows.json", R"({"first_col": "事项"})")); }),
              "不是合法的课表配置文件（缺少 rows 列表）");
    EXPECT_NE(error_of([&] { import_config(write_text("bad.json", "{\"rows\": [")); }), "<no error>");
    EXPECT_TRUE(error_of([&] {
                    import_config(write_text("bad-day.json", R"({"rows": [{"weekdays": {"0": 5}}]})"));
                }).startsWith("课表配置内容无法读取"));

    // Any other extension, or none, is JSON; .XLSX and .xlsm are workbooks.
    const QByteArray legacy = R"({"rows": [], "running": true, "audio_player": "/bin/sh"})";
    for (const char* name : {"legacy.json", "legacy.txt", "legacy"}) {
        const ScheduleConfig cfg = import_config(write_text(name, legacy));
        EXPECT_EQ(cfg["rows"].size(), 10u) << name;
        EXPECT_EQ(cfg["running"], true) << name;
        EXPECT_EQ(cfg["audio_player"], "/bin/sh") << name;
    }
    const ScheduleConfig cfg = dialog_config();
    for (const char* name : {"UPPER.XLSX", "macro.xlsm"}) {
        export_config(cfg, dir.filePath(name));
        EXPECT_EQ(import_config(dir.filePath(name)), cfg) << name;
    }
}
