#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/size_time_text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace brindle;

TEST(FileKinds, TableHoldsSeventySixExtensions)
{
    EXPECT_EQ(_kind_by_ext().size(), 76);
}

TEST(FileKinds, KindComesFromTheLastExtension)
{
    const struct {
        const char* name;
        bool dir;
        int kind;
    } cases[] = {
        {"photo.jpg", true, KIND_FOLDER},  {"REPORT.PDF", false, KIND_PDF},  {"data.csv", false, KIND_EXCEL},
        {"clip.ts", false, KIND_VIDEO},    {"name.", false, KIND_OTHER},     {"noext", false, KIND_OTHER},
        {".png", false, KIND_OTHER},       {".config.pdf", false, KIND_PDF}, {"a.tar.gz", false, KIND_OTHER},
        {"letter.DocX", false, KIND_WORD}, {"pic.jpeg", false, KIND_IMAGE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_classify_kind(QString::fromUtf8(c.name), c.dir), c.kind) << c.name;
}

TEST(FileKinds, EveryExtensionIsFoundInAnyCaseAndOnlyWhole)
{
    for (auto it = _kind_by_ext().cbegin(); it != _kind_by_ext().cend(); ++it) {
        const QString ext = it.key();
        EXPECT_EQ(_classify_kind(QStringLiteral("a.") + ext, false), it.value()) << ext.toStdString();
        EXPECT_EQ(_classify_kind(QStringLiteral("a.") + ext.toUpper(), false), it.value()) << ext.toStdString();
        EXPECT_EQ(_classify_kind(QStringLiteral("a.x") + ext, false), KIND_OTHER) << ext.toStdString();
        EXPECT_EQ(_classify_kind(QStringLiteral("a.") + ext + QLatin1Char('q'), false), KIND_OTHER)
            << ext.toStdString();
    }
    const struct {
        const char16_t* name;
        int kind;
    } cases[] = {
        {u"clip.m\u212Av", KIND_VIDEO}, // KELVIN SIGN lower-cases to k
        {u"x.p\u00e9f", KIND_OTHER},    {u"x.abcdefghij", KIND_OTHER},
        {u"x.docxdocx", KIND_OTHER},    {u"\u62a5\u544a.PDF", KIND_PDF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_classify_kind(QString::fromUtf16(c.name), false), c.kind);
    EXPECT_EQ(_classify_kind(QStringLiteral("x.p") + QChar(0) + QStringLiteral("df"), false), KIND_OTHER);
}

TEST(SizeText, FormatsChooseTheUnitBeforeRounding)
{
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1099511627776LL, "1.0 TB"},
        {1LL << 50, "1.0 PB"},
        {-5, "-5 B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_format_size(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_EQ(_format_size(QVariant(QStringLiteral("2048"))), QStringLiteral("2.0 KB"));
    EXPECT_EQ(_format_size(QVariant(1536.9)), QStringLiteral("1.5 KB"));
    EXPECT_EQ(_format_size(QVariant(QStringLiteral("12kb"))), QString());
    EXPECT_EQ(_format_size(QVariant()), QString());
    EXPECT_EQ(_format_size(QVariant(std::numeric_limits<double>::quiet_NaN())), QString());
}

TEST(SizeText, ParsesDisplayTextsBackToBytes)
{
    const struct {
        std::optional<QString> text;
        double bytes;
    } cases[] = {
        {std::nullopt, 0.0},
        {QString(), 0.0},
        {QStringLiteral(" , ,"), 0.0},
        {QStringLiteral("MB"), 0.0},
        {QStringLiteral("abc"), 0.0},
        {QStringLiteral("1.5 MB"), 1.5 * 1048576},
        {QStringLiteral("800 kb"), 800 * 1024.0},
        {QStringLiteral("1,024 B"), 1024.0},
        {QStringLiteral("12"), 12.0},
        {QStringLiteral("2 PB"), 2 * 1125899906842624.0},
        {QStringLiteral("x KB"), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(_parse_size_text(c.text), c.bytes) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(IndexTime, MillisecondsTruncateAndRejectNonNumbers)
{
    EXPECT_EQ(_ms(1.9999), 1999);
    EXPECT_EQ(_ms(-1.5), -1500);
    EXPECT_EQ(_ms(QVariant(QStringLiteral("abc"))), 0);
    EXPECT_EQ(_ms(QVariant(QStringLiteral("2.5"))), 2500);
    EXPECT_EQ(_ms(QVariant()), 0);
    EXPECT_EQ(_ms(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(_ms(std::nan("")), 0);
}

TEST(IndexTime, ModificationTextIsLocalMinutesOrEmpty)
{
    EXPECT_EQ(_format_mtime(0.0), QString());
    EXPECT_EQ(_format_mtime(std::nullopt), QString());
    EXPECT_EQ(_format_mtime(1e300), QString());
    EXPECT_EQ(_format_mtime(std::numeric_limits<double>::quiet_NaN()), QString());
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(_format_mtime(1700000000.0), QStringLiteral("2023-11-14 22:13"));
}
