#include "xlsx/workbook_oracle.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/xlsx_sheet_parser.h"

#include <QTemporaryDir>

namespace brindle {
namespace {

class XlsxReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fixtures_ = new QTemporaryDir;
        test::run_workbook_tool({QStringLiteral("make"), fixtures_->path()});
    }
    static void TearDownTestSuite()
    {
        delete fixtures_;
        fixtures_ = nullptr;
    }
    static QString fixture(const char* name) { return fixtures_->filePath(QString::fromUtf8(name)); }

    static inline QTemporaryDir* fixtures_ = nullptr;
};

XlsxValue cell(const std::vector<XlsxRow>& rows, size_t r, size_t c)
{
    if (r >= rows.size() || c >= rows[r].size())
        return {};
    return rows[r][c];
}

TEST_F(XlsxReaderTest, ReadsTheFirstSheetInTabOrderWithEveryValueKind)
{
    XlsxReader reader(fixture("values.xlsx"));
    EXPECT_EQ(reader.sheet_names(), (QStringList{"Front", "Data"}));
    const auto front = XlsxReader::read_first_sheet(fixture("values.xlsx"));
    ASSERT_TRUE(front);
    EXPECT_EQ(cell(*front, 0, 0), XlsxValue(QStringLiteral("front sheet")));

    const auto rows = reader.read_rows(QStringLiteral("Data"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(cell(rows, 0, 0), XlsxValue(QStringLiteral("text")));
    EXPECT_EQ(cell(rows, 0, 1), XlsxValue(QStringLiteral("中文")));
    EXPECT_EQ(cell(rows, 0, 2), XlsxValue(std::int64_t{12}));
    EXPECT_EQ(cell(rows, 0, 3), XlsxValue(std::int64_t{12})); // the fixture's writer stores 12.0 as "12"
    EXPECT_EQ(cell(rows, 0, 4), XlsxValue(12.5));
    EXPECT_EQ(cell(rows, 0, 5), XlsxValue(true));
    EXPECT_EQ(cell(rows, 0, 6), XlsxValue(false));

    const auto when = std::get<QDateTime>(cell(rows, 1, 0));
    EXPECT_EQ(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2024-03-05 14:07:09"));
    EXPECT_EQ(std::get<QDateTime>(cell(rows, 1, 1)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2023-12-31 00:00:00"));
    EXPECT_EQ(std::get<QTime>(cell(rows, 1, 2)), QTime(8, 30, 15));

    // Row 3 is missing and comes back empty; row 4 keeps its gap.
    EXPECT_TRUE(rows[2].empty());
    EXPECT_EQ(cell(rows, 3, 0), XlsxValue(QStringLiteral("after a gap")));
    EXPECT_TRUE(xlsx_is_empty(cell(rows, 3, 2)));
    EXPECT_EQ(cell(rows, 3, 4), XlsxValue(std::int64_t{-3}));
    EXPECT_EQ(cell(rows, 4, 2), XlsxValue(QStringLiteral("  padded  ")));
}

TEST_F(XlsxReaderTest, CustomFormatsDecideBetweenDateNumberAndDuration)
{
    const auto rows = XlsxReader::read_first_sheet(fixture("custom_date.xlsx"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(std::get<QDateTime>(cell(*rows, 0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2025-01-02 03:04:05"));
    EXPECT_EQ(cell(*rows, 1, 0), XlsxValue(std::int64_t{45000}));
    EXPECT_EQ(cell(*rows, 2, 0), XlsxValue(1.5));
}

TEST_F(XlsxReaderTest, HandMadePartsGiveInlineRichAndCachedValues)
{
    const auto rows = XlsxReader::read_first_sheet(fixture("hand_made.xlsx"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(cell(*rows, 0, 0), XlsxValue(QStringLiteral("inline & text")));
    EXPECT_EQ(cell(*rows, 0, 1), XlsxValue(QStringLiteral("rich ")));
    EXPECT_EQ(cell(*rows, 0, 2), XlsxValue(QStringLiteral("plain")));
    EXPECT_EQ(cell(*rows, 0, 3), XlsxValue(QStringLiteral("line\rbreak")));
    EXPECT_EQ(cell(*rows, 1, 0), XlsxValue(std::int64_t{3}));
    EXPECT_EQ(cell(*rows, 1, 1), XlsxValue(QStringLiteral("ab")));
    EXPECT_TRUE(xlsx_is_empty(cell(*rows, 1, 2))); // formula without a stored result
    EXPECT_EQ(cell(*rows, 1, 3), XlsxValue(QStringLiteral("#DIV/0!")));
    EXPECT_EQ(cell(*rows, 1, 4), XlsxValue(true));
    // Rows and cells without references follow their predecessors.
    EXPECT_EQ(cell(*rows, 2, 0), XlsxValue(QStringLiteral("no refs")));
    EXPECT_EQ(cell(*rows, 2, 1), XlsxValue(std::int64_t{7}));
}

TEST_F(XlsxReaderTest, HostileOrBrokenFilesAreRefusedWithAChineseText)
{
    XlsxLimits small;
    small.max_part_bytes = 1024 * 1024;
    small.max_cells = 100000;
    const struct {
        const char* file;
        const char* expected_fragment;
    } cases[] = {
        {"bomb.xlsx", "过大"},
        {"far_cells.xlsx", "工作表过大"},
        {"bad_xml.xlsx", "已损坏"},
        {"bad_shared.xlsx", "共享字符串"},
        {"no_workbook.xlsx", "找不到工作簿"},
        {"truncated.xlsx", "不是有效的 Excel(.xlsx) 文件，或文件已损坏："},
        {"text.xlsx", "不是有效的"},
        {"missing.xlsx", "不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            XlsxReader::read_first_sheet(fixture(c.file), small);
            ADD_FAILURE() << "no error";
        } catch (const XlsxError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.expected_fragment))) << e.text().toStdString();
        }
    }
}

TEST_F(XlsxReaderTest, DefaultLimitsStillReadAnOrdinaryWideSheet)
{
    // far_cells holds 199 rows padded to column XFD: about 3.3 million cells.
    const auto rows = XlsxReader::read_first_sheet(fixture("far_cells.xlsx"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 199u);
    EXPECT_EQ(rows->back().size(), 16384u);
    EXPECT_EQ(rows->back().back(), XlsxValue(std::int64_t{1}));
}

TEST(XlsxSerialDate, ExcelLeapYearQuirkAndDateSystems)
{
    const auto text = [](double serial, bool d1904) {
        return xlsx_serial_to_datetime(serial, d1904).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    EXPECT_EQ(text(1, false), QStringLiteral("1900-01-01 00:00:00"));
    EXPECT_EQ(text(59, false), QStringLiteral("1900-02-28 00:00:00"));
    EXPECT_EQ(text(61, false), QStringLiteral("1900-03-01 00:00:00"));
    EXPECT_EQ(text(45658.5, false), QStringLiteral("2025-01-01 12:00:00"));
    EXPECT_EQ(text(0, true), QStringLiteral("1904-01-01 00:00:00"));
    EXPECT_EQ(text(0.99999999999, false), QStringLiteral("1900-01-01 00:00:00"));
    EXPECT_FALSE(xlsx_serial_to_datetime(-1, false).isValid());
    EXPECT_FALSE(xlsx_serial_to_datetime(1e12, false).isValid());
}

} // namespace
} // namespace brindle
