// The grid's text reader: encodings tried in order, the character limit,
// line ends, and files that must not be opened as text.
#include "file_extract/fm_text_reader.h"
#include "file_extract/fm_tree.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brindle {
namespace {

using test::make_file;

TEST(FmTextReader, EncodingsInOrder)
{
    QTemporaryDir tmp;
    const QString text = QStringLiteral("中文内容，测试");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString want;
    };
    const Case cases[] = {
        {"utf8.txt", text.toUtf8(), text},
        // GBK bytes are not UTF-8; GB 18030's four-byte forms are not GBK.
        {"gbk.txt", QByteArray::fromHex("d6d0cec4c4dac8dd"), QStringLiteral("中文内容")},
        {"gb18030.txt", QByteArray::fromHex("8139ee39") + QByteArray::fromHex("d6d0"), QStringLiteral("\u3400中")},
        {"latin1.txt", QByteArray::fromHex("e9ff41"), QStringLiteral("\u00e9\u00ffA")},
        {"lines.txt", "a\r\nb\rc\n", QStringLiteral("a\nb\nc\n")},
        {"empty.txt", "", QString()},
    };
    for (const Case& c : cases) {
        const QString path = tmp.filePath(QString::fromUtf8(c.name));
        make_file(path, c.bytes);
        EXPECT_EQ(_fm_read_text(path), c.want) << c.name;
    }
}

TEST(FmTextReader, TheLimitCountsCodePoints)
{
    QTemporaryDir tmp;
    const QString exact = tmp.filePath("exact.txt");
    make_file(exact, QString(32768, u'字').toUtf8());
    EXPECT_EQ(_fm_read_text(exact, 32768).size(), 32768);
    const QString longer = tmp.filePath("longer.txt");
    make_file(longer, QString(32769, u'字').toUtf8());
    EXPECT_EQ(_fm_read_text(longer, 32768), QString(32768, u'字') + QStringLiteral("\n…(内容过长已截断)"));
    // A non-BMP character is one code point; a bad byte far past the limit does not matter.
    const QString emoji = tmp.filePath("emoji.txt");
    make_file(emoji, QStringLiteral("😀😀😀").toUtf8() + QByteArray(64, 'a') + "\xff");
    EXPECT_EQ(_fm_read_text(emoji, 2), QStringLiteral("😀😀\n…(内容过长已截断)"));
}

TEST(FmTextReader, OnlyRegularFilesAreOpened)
{
    QTemporaryDir tmp;
    const QString fifo = tmp.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(_fm_read_text(fifo), "(无法读取内容)");
    QDir().mkpath(tmp.filePath("folder.txt"));
    EXPECT_EQ(_fm_read_text(tmp.filePath("folder.txt")), "(无法读取内容)");
    EXPECT_EQ(_fm_read_text(tmp.filePath("missing.txt")), "(无法读取内容)");
    EXPECT_TRUE(fm_is_text_path("/a/B.TXT"));
    EXPECT_FALSE(fm_is_text_path("/a/b.txt.gz"));
    EXPECT_FALSE(fm_is_text_path("/a/b.bin"));
}

} // namespace
} // namespace brindle
