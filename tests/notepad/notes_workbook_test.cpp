#include "notepad/notepad_fixture.h"

#include "notepad/note_record.h"
#include "notepad/notes_workbook.h"
#include "xlsx/workbook_oracle.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_writer.h"

#include <QJsonArray>
#include <gmock/gmock.h>
#include <QTemporaryDir>

namespace brindle {
namespace {

class NotesWorkbookTest : public test::NotepadFixture {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    std::vector<NoteImportItem> import_rows(const char* rows_json)
    {
        const QString file = path("in.xlsx");
        test::run_workbook_tool({QStringLiteral("write"), file, QString::fromUtf8(rows_json)});
        return notepad_read_xlsx(file);
    }

    QTemporaryDir dir_;
};

MATCHER_P3(Item, title, content, created, "")
{
    return arg.title == QString::fromUtf8(title) && arg.content == QString::fromUtf8(content)
        && arg.created == QString::fromUtf8(created);
}

TEST_F(NotesWorkbookTest, ExportOpensInOpenpyxlWithHeaderWidthsFreezeAndPlaceholders)
{
    auto store = store_holding(R"([
        {"id": 1, "title": "购物", "content": "牛奶\n面包", "created": "2024-05-01 10:00:00"},
        {"id": 2, "content": "无标题内容"},
        {"id": 3, "title": "锁A", "content": "甲", "created": "2024-05-02 11:00:00"},
        {"id": 4, "title": "锁B", "content": "乙"}])");
    ASSERT_TRUE(store.lock_note(3, QStringLiteral("one")));
    ASSERT_TRUE(store.lock_note(4, QStringLiteral("two")));

    const QString file = path("notes.xlsx");
    const auto result = notepad_export_xlsx(store.notes(), file, QStringLiteral("one"));
    EXPECT_EQ(result.exported, 4);
    EXPECT_EQ(result.locked_closed, 1);

    const QJsonObject view = test::openpyxl_view(file);
    EXPECT_EQ(view["sheets"].toArray(), QJsonArray{QStringLiteral("记事本")});
    EXPECT_EQ(view["freeze"].toString(), QStringLiteral("A2"));
    const QJsonArray rows = view["rows"].toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].toArray(), (QJsonArray{"标题", "事项", "创建时间"}));
    EXPECT_EQ(rows[1].toArray(), (QJsonArray{"购物", "牛奶\n面包", "2024-05-01 10:00:00"}));
    EXPECT_EQ(rows[2].toArray(), (QJsonArray{QJsonValue(), "无标题内容", QJsonValue()}));
    EXPECT_EQ(rows[3].toArray(), (QJsonArray{"锁A", "甲", "2024-05-02 11:00:00"}));
    EXPECT_EQ(rows[4].toArray()[1].toString(), QStringLiteral("（已加密，未导出内容）"));
    EXPECT_EQ(view["bold"].toArray()[0].toArray(), (QJsonArray{true, true, true}));
    EXPECT_EQ(view["bold"].toArray()[1].toArray(), (QJsonArray{false, false, false}));
    EXPECT_NEAR(view["widths"].toObject()["A"].toDouble(), 24, 1);
    EXPECT_NEAR(view["widths"].toObject()["B"].toDouble(), 60, 1);
    EXPECT_NEAR(view["widths"].toObject()["C"].toDouble(), 20, 1);

    // Read back: titles from the first line, the placeholder as plain content.
    const auto items = notepad_read_xlsx(file);
    EXPECT_THAT(items,
                ::testing::ElementsAre(Item("购物", "牛奶\n面包", "2024-05-01 10:00:00"),
                                       Item("无标题内容", "无标题内容", ""), Item("锁A", "甲", "2024-05-02 11:00:00"),
                                       Item("锁B", "（已加密，未导出内容）", "")));

    const auto empty = notepad_export_xlsx(Json::array(), path("empty.xlsx"));
    EXPECT_EQ(empty.exported, 0);
    EXPECT_EQ(empty.locked_closed, 0);
    EXPECT_EQ(test::openpyxl_view(path("empty.xlsx"))["rows"].toArray().size(), 1);
}

// A note past a cell's limit is cut to the limit's characters (a pair of
// surrogates counts as one) and named in the result with what was left out.
TEST_F(NotesWorkbookTest, ANoteLongerThanACellIsCutAndNamed)
{
    const QString emoji = QString::fromUtf8("😀");
    const QString long_text = QString(32000, QChar(u'长')) + emoji.repeated(1000); // 33,000 characters
    Json notes = Json::array();
    notes.push_back({{"id", 1}, {"title", "长"}, {"content", long_text.toStdString()}});
    notes.push_back({{"id", 2}, {"title", "短"}, {"content", QString(kXlsxCellTextLimit, QChar(u'x')).toStdString()}});
    const QString file = path("long.xlsx");
    const auto result = notepad_export_xlsx(notes, file);
    ASSERT_EQ(result.cut.size(), 1u);
    EXPECT_EQ(result.cut[0].title, QStringLiteral("长"));
    EXPECT_EQ(result.cut[0].dropped, 33000 - kXlsxCellTextLimit);
    const QJsonArray rows = test::openpyxl_view(file)["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toArray()[1].toString(), long_text.left(32000 + 2 * (kXlsxCellTextLimit - 32000)));
    EXPECT_EQ(rows[2].toArray()[1].toString().size(), kXlsxCellTextLimit);
}

TEST_F(NotesWorkbookTest, AWorkbookWrittenByOpenpyxlImportsAsTheSameNotes)
{
    const auto items = import_rows(R"([["备注", " Ti tle ", "Created_At"],
        ["  内容一  ", "标题一", {"dt": "2023-07-08T09:10:11"}],
        ["", "", "2020-01-01"],
        ["第一行超过二十个字符的内容在这里被截断吗是的\n第二行", null, 12.0],
        [12.5, "数字", 12]])");
    EXPECT_THAT(items,
                ::testing::ElementsAre(Item("标题一", "内容一", "2023-07-08 09:10:11"),
                                       Item("第一行超过二十个字符的内容在这里被截断吗",
                                            "第一行超过二十个字符的内容在这里被截断吗是的\n第二行", "12"),
                                       Item("数字", "12.5", "12")));

    auto store = make_store();
    ASSERT_TRUE(store.reload());
    EXPECT_EQ(store.add_notes_bulk(items), 3);
    NotepadManager reloaded;
    ASSERT_TRUE(reloaded.reload());
    ASSERT_EQ(reloaded.notes().size(), 3u);
    EXPECT_EQ(note_text(reloaded.notes()[0], "created"), QStringLiteral("2023-07-08 09:10:11"));
    EXPECT_EQ(note_text(reloaded.notes()[1], "content"),
              QStringLiteral("第一行超过二十个字符的内容在这里被截断吗是的\n第二行"));
}

TEST_F(NotesWorkbookTest, HeaderRecognitionCases)
{
    // No recognised header: row 1 is data, A title, B content, no time.
    EXPECT_THAT(import_rows(R"([["买菜", "西红柿", "2024-01-01"], ["B", "b"]])"),
                ::testing::ElementsAre(Item("买菜", "西红柿", ""), Item("B", "b", "")));
    EXPECT_THAT(import_rows(R"([["创建时间", "x"], ["A", "a", "t"]])"),
                ::testing::ElementsAre(Item("创建时间", "x", ""), Item("A", "a", "")));
    // "Created At" loses its space inside and names nothing.
    EXPECT_THAT(import_rows(R"([["TITLE", "Content", "Created At"], ["A", "a", "t"]])"),
                ::testing::ElementsAre(Item("A", "a", "")));
    // Only a content column; only a title column; two title columns.
    EXPECT_THAT(import_rows(R"([["x", "事项"], ["ignored", "第一行\n第二行"], ["", ""]])"),
                ::testing::ElementsAre(Item("第一行", "第一行\n第二行", "")));
    EXPECT_THAT(import_rows(R"([["标题"], ["A"], [""], ["B"]])"),
                ::testing::ElementsAre(Item("A", "", ""), Item("B", "", "")));
    EXPECT_THAT(import_rows(R"([["标题", "标题", "内容"], ["left", "right", "c"], ["short"]])"),
                ::testing::ElementsAre(Item("left", "c", ""), Item("short", "", "")));
    EXPECT_TRUE(import_rows(R"([["标题", "事项"], [null, "　"]])").empty());
}

TEST_F(NotesWorkbookTest, OldXlsAndDamagedFilesAreRefusedWithAText)
{
    for (const char* name : {"old.XLS", "old.xls"}) {
        try {
            notepad_read_xlsx(path(name));
            ADD_FAILURE() << name;
        } catch (const XlsxError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("不支持旧版 .xls，请在 Excel 里另存为 .xlsx 后再导入"));
        }
    }
    test::write_bytes(path("broken.XLSX"), "PK\x03\x04 broken");
    try {
        notepad_read_xlsx(path("broken.XLSX"));
        ADD_FAILURE() << "no error";
    } catch (const XlsxError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
}

TEST(NoteCellText, ValuesAndHeaderKeys)
{
    EXPECT_EQ(_note_cell_text(XlsxValue{}), QString());
    EXPECT_EQ(_note_cell_text(12.0), QStringLiteral("12"));
    EXPECT_EQ(_note_cell_text(std::int64_t{12}), QStringLiteral("12"));
    EXPECT_EQ(_note_cell_text(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(_note_cell_text(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(_note_cell_text(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6))), QStringLiteral("2024-02-03 04:05:06"));
    EXPECT_EQ(_note_head_key(QStringLiteral(" Ti tle ")), QStringLiteral("标题"));
    EXPECT_EQ(_note_head_key(QStringLiteral("CREATED_AT")), QStringLiteral("创建时间"));
    EXPECT_EQ(_note_head_key(QStringLiteral("正文")), QStringLiteral("事项"));
    EXPECT_EQ(_note_head_key(QStringLiteral("createdat")), QString());
    EXPECT_EQ(_note_head_key(XlsxValue{}), QString());
}

} // namespace
} // namespace brindle
