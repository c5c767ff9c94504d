#include "xlsx/workbook_oracle.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/xlsx_writer.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace brindle {
namespace {

XlsxWriter sample_writer()
{
    XlsxWriter writer(QStringLiteral("记事本"));
    writer.append_row({QStringLiteral("标题"), QStringLiteral("事项"), QStringLiteral("创建时间")});
    writer.append_row(
        {QStringLiteral("第一条"), QStringLiteral("两行\n内容\r末尾"), QStringLiteral("2024-01-02 03:04:05")});
    writer.append_row({std::int64_t{42}, 2.5, true, QDateTime(QDate(2024, 6, 1), QTime(9, 15, 0), Qt::UTC), XlsxValue{},
                       QStringLiteral("_x0041_ literal")});
    for (int c = 0; c < 3; ++c)
        writer.set_bold(0, c);
    writer.set_column_width(0, 24);
    writer.set_column_width(1, 60);
    writer.set_column_width(2, 20);
    writer.freeze_panes(1, 0);
    return writer;
}

TEST(XlsxWriter, AnIndependentReaderSeesValuesBoldHeaderWidthsAndFrozenRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    sample_writer().save(path);

    const QJsonObject view = test::openpyxl_view(path);
    EXPECT_EQ(view["sheets"].toArray(), QJsonArray{QStringLiteral("记事本")});
    EXPECT_EQ(view["freeze"].toString(), QStringLiteral("A2"));
    const QJsonArray rows = view["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray(), (QJsonArray{"标题", "事项", "创建时间", QJsonValue(), QJsonValue(), QJsonValue()}));
    EXPECT_EQ(rows[1].toArray()[1].toString(), QStringLiteral("两行\n内容_x000D_末尾")); // openpyxl keeps the escape
    EXPECT_EQ(rows[2].toArray()[0].toInt(), 42);
    EXPECT_EQ(rows[2].toArray()[1].toDouble(), 2.5);
    EXPECT_EQ(rows[2].toArray()[2].toBool(), true);
    EXPECT_EQ(rows[2].toArray()[3].toString(), QStringLiteral("2024-06-01T09:15:00"));
    EXPECT_EQ(rows[2].toArray()[5].toString(), QStringLiteral("_x0041_ literal"));
    const QJsonArray bold = view["bold"].toArray();
    EXPECT_EQ(bold[0].toArray()[0], true);
    EXPECT_EQ(bold[0].toArray()[2], true);
    EXPECT_EQ(bold[1].toArray()[0], false);
    const QJsonObject widths = view["widths"].toObject();
    // The format stores the width with the cell padding added.
    EXPECT_NEAR(widths["A"].toDouble(), 24, 1);
    EXPECT_NEAR(widths["B"].toDouble(), 60, 1);
    EXPECT_NEAR(widths["C"].toDouble(), 20, 1);
}

TEST(XlsxWriter, OwnReaderReadsBackWhatTheWriterWrote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    sample_writer().save(path);
    const auto rows = XlsxReader::read_first_sheet(path);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[1][1], XlsxValue(QStringLiteral("两行\n内容\r末尾")));
    EXPECT_EQ((*rows)[2][0], XlsxValue(std::int64_t{42}));
    EXPECT_EQ((*rows)[2][2], XlsxValue(true));
    EXPECT_EQ(std::get<QDateTime>((*rows)[2][3]).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2024-06-01 09:15:00"));
    EXPECT_EQ((*rows)[2][5], XlsxValue(QStringLiteral("_x0041_ literal")));
}

TEST(XlsxWriter, FailuresLeaveAnExistingFileAsItWasAndSayWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old content");
    file.close();

    XlsxWriter too_long(QStringLiteral("S"));
    too_long.append_row({QString(40000, u'字')});
    try {
        too_long.save(path);
        ADD_FAILURE() << "no error";
    } catch (const XlsxError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("32767"))) << e.text().toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old content"));
    file.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.xlsx")});

    EXPECT_THROW(sample_writer().save(dir.filePath(QStringLiteral("no/such/folder/x.xlsx"))), XlsxError);
    EXPECT_THROW(XlsxWriter(QStringLiteral("bad:name")).save(dir.filePath(QStringLiteral("y.xlsx"))), XlsxError);

    sample_writer().save(path); // replaces the old file
    EXPECT_TRUE(XlsxReader::read_first_sheet(path).has_value());
}

} // namespace
} // namespace brindle
