#include "Calendar/search_support/mft_record_reader.h"
#include "Calendar/search_support/ntfs_record_parser.h"
#include "Calendar/search_support/ntfs_record_bytes.h"
#include "support/fake_volume_io.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>

using namespace brindle;
using brindle::test::RecordBytes;

namespace {

constexpr std::int64_t kEpoch = 116444736000000000LL;

std::uint64_t size_of_reply(const QByteArray& reply)
{
    return _mft_parse_filesize(
        NtfsBytes(reinterpret_cast<const unsigned char*>(reply.constData()), std::size_t(reply.size())), 12);
}

FileNameMeta name_of_reply(const QByteArray& reply)
{
    return _parse_file_name_attr(
        NtfsBytes(reinterpret_cast<const unsigned char*>(reply.constData()), std::size_t(reply.size())), 12);
}

std::optional<std::uint64_t> list_ref(const QByteArray& reply)
{
    return _mft_attr_list_data_ref(
        NtfsBytes(reinterpret_cast<const unsigned char*>(reply.constData()), std::size_t(reply.size())), 12);
}

// A device answering file-record calls from a map of replies.
std::unique_ptr<VolumeDevice> device_with(FakeVolumeIo& io, QHash<std::uint64_t, QByteArray> records)
{
    io.set_volume(
        QStringLiteral("C:"),
        [records](std::uint32_t code, const void* in, std::size_t, void* out, std::size_t out_len) -> ControlResult {
            if (code != FSCTL_GET_NTFS_FILE_RECORD)
                return {false, 0, 1};
            std::uint64_t ref = 0;
            std::memcpy(&ref, in, 8);
            auto it = records.constFind(ref);
            if (it == records.cend())
                return {false, 0, 87};
            const std::size_t n = std::min<std::size_t>(out_len, std::size_t(it->size()));
            std::memcpy(out, it->constData(), n);
            return {true, std::uint32_t(n), 0};
        });
    std::uint32_t err = 0;
    return io.open_volume(QStringLiteral("C:"), &err);
}

} // namespace

TEST(NtfsRecordParser, SizeRules)
{
    EXPECT_EQ(size_of_reply(RecordBytes().end().reply()), 0u);
    EXPECT_EQ(size_of_reply(RecordBytes().data_resident(0).file_name(5, QStringLiteral("a"), 1, 5000, 0).end().reply()),
              5000u);
    EXPECT_EQ(
        size_of_reply(
            RecordBytes().data_nonresident(7000000000ULL).file_name(5, QStringLiteral("a"), 1, 0, 0).end().reply()),
        7000000000ULL);
    EXPECT_EQ(
        size_of_reply(RecordBytes().data_resident(10, 3).file_name(5, QStringLiteral("a"), 1, 77, 0).end().reply()),
        77u);
    // An attribute length below 4 stops the walk with what was found.
    EXPECT_EQ(size_of_reply(RecordBytes()
                                .file_name(5, QStringLiteral("a"), 1, 33, 0)
                                .raw_attr_header(0x80, 2)
                                .data_resident(9)
                                .end()
                                .reply()),
              33u);
    EXPECT_EQ(size_of_reply(RecordBytes("BAAD").data_resident(12).end().reply()), 12u);
    EXPECT_EQ(size_of_reply(RecordBytes("JUNK").data_resident(12).end().reply()), 0u);
    // A length that walks off the end never reads past the buffer.
    EXPECT_EQ(size_of_reply(RecordBytes().raw_attr_header(0x40, 0x7FFFFFF0).reply(80)), 0u);
}

TEST(NtfsRecordParser, NameRules)
{
    const auto dos_then_win32 =
        name_of_reply(RecordBytes()
                          .file_name(7, QStringLiteral("LONGNA~1.TXT"), 2, 0, 0)
                          .file_name(9, QStringLiteral("Long name.txt"), 1, 0, kEpoch + 10000000)
                          .end()
                          .reply());
    EXPECT_EQ(dos_then_win32.name.value_or(QString()), QStringLiteral("Long name.txt"));
    EXPECT_EQ(dos_then_win32.parent_ref.value_or(0), 9u);
    EXPECT_DOUBLE_EQ(dos_then_win32.mtime, 1.0);
    const auto dos_only = name_of_reply(RecordBytes().file_name(7, QStringLiteral("SHORT.TXT"), 2, 0, 0).end().reply());
    EXPECT_EQ(dos_only.name.value_or(QString()), QStringLiteral("SHORT.TXT"));
    EXPECT_TRUE(name_of_reply(RecordBytes().end().reply()).empty());
    EXPECT_DOUBLE_EQ(name_of_reply(RecordBytes().file_name(5, QStringLiteral("a"), 1, 0, 0).end().reply()).mtime, 0.0);
    EXPECT_DOUBLE_EQ(name_of_reply(RecordBytes().file_name(5, QStringLiteral("a"), 1, 0, kEpoch).end().reply()).mtime,
                     0.0);
    EXPECT_LT(
        name_of_reply(RecordBytes().file_name(5, QStringLiteral("a"), 1, 0, kEpoch - 20000000).end().reply()).mtime,
        0.0);
    // A name that would pass the end is skipped; the parse never reads past the buffer.
    QByteArray cut = RecordBytes().file_name(5, QStringLiteral("abcdefgh"), 1, 0, 0).reply();
    cut.truncate(12 + 56 + 24 + 66 + 4);
    EXPECT_TRUE(name_of_reply(cut).empty());
    // An unpaired surrogate becomes U+FFFD.
    QString odd = QStringLiteral("a");
    odd.append(QChar(0xD800));
    odd.append(QLatin1Char('b'));
    EXPECT_EQ(name_of_reply(RecordBytes().file_name(5, odd, 1, 0, 0).end().reply()).name.value_or(QString()),
              QStringLiteral("a\uFFFDb"));
    // A pair is kept; a low surrogate alone, even at the start, is not.
    const QString pair = QStringLiteral("a\U0001F600b");
    EXPECT_EQ(name_of_reply(RecordBytes().file_name(5, pair, 1, 0, 0).end().reply()).name.value_or(QString()), pair);
    QString low(QChar(0xDC00));
    low.append(QLatin1Char('x'));
    EXPECT_EQ(name_of_reply(RecordBytes().file_name(5, low, 1, 0, 0).end().reply()).name.value_or(QString()),
              QStringLiteral("\uFFFDx"));
    EXPECT_EQ(name_of_reply(RecordBytes("BAAD").file_name(5, QStringLiteral("b"), 1, 0, 0).end().reply()).name,
              QStringLiteral("b"));
    // Long names are checked for surrogates in blocks: an unpaired one is
    // found at every place in them, a pair at every place is kept.
    for (int at = 0; at < 21; ++at) {
        QString lone(21, QLatin1Char('n'));
        lone[at] = QChar(0xDFFF);
        QString want = lone;
        want[at] = QChar(QChar::ReplacementCharacter);
        EXPECT_EQ(name_of_reply(RecordBytes().file_name(5, lone, 1, 0, 0).end().reply()).name.value_or(QString()), want)
            << at;
        if (at + 1 < 21) {
            QString paired(21, QLatin1Char('p'));
            paired[at] = QChar(0xD83D);
            paired[at + 1] = QChar(0xDE00);
            EXPECT_EQ(name_of_reply(RecordBytes().file_name(5, paired, 1, 0, 0).end().reply()).name.value_or(QString()),
                      paired)
                << at;
        }
    }
}

TEST(NtfsRecordParser, AttributeListRules)
{
    using E = RecordBytes::ListEntry;
    EXPECT_EQ(list_ref(RecordBytes().attr_list({E{0x30, 0, 0, 11}, E{0x80, 0, 0, 42}}).end().reply()).value_or(0), 42u);
    EXPECT_FALSE(list_ref(RecordBytes().attr_list({E{0x80, 0, 5, 42}}).end().reply()).has_value());
    EXPECT_FALSE(list_ref(RecordBytes().attr_list({E{0x80, 2, 0, 42}}).end().reply()).has_value());
    EXPECT_FALSE(
        list_ref(RecordBytes().attr_list({E{0x30, 0, 0, 11, 20}, E{0x80, 0, 0, 42}}).end().reply()).has_value());
    EXPECT_FALSE(list_ref(RecordBytes("BAAD").attr_list({E{0x80, 0, 0, 42}}).end().reply()).has_value());
}

// The one-walk scan a size read uses must give what the size parser and,
// when that finds nothing, the attribute-list reader give: on well-formed
// records, on every cut of them (headers reaching the buffer's end), and on
// records with bytes changed at random.
TEST(NtfsRecordParser, OneWalkScanAgreesWithBothParsers)
{
    using E = RecordBytes::ListEntry;
    const QList<QByteArray> records = {
        RecordBytes().file_name(5, QStringLiteral("a"), 1, 33, 0).data_resident(0).end().reply(),
        RecordBytes().file_name(5, QStringLiteral("a"), 1, 0, 0).data_resident(12).end().reply(),
        RecordBytes().data_nonresident(7000000000ULL).file_name(5, QStringLiteral("a"), 1, 9, 0).end().reply(),
        RecordBytes().data_resident(10, 3).data_nonresident(0).end().reply(),
        RecordBytes()
            .file_name(5, QStringLiteral("big.bin"), 1, 0, 0)
            .attr_list({E{0x30, 0, 0, 11}, E{0x80, 0, 0, 42}})
            .end()
            .reply(),
        RecordBytes().attr_list({E{0x80, 0, 0, 42}}).data_resident(5).end().reply(),
        RecordBytes().attr_list({E{0x30, 0, 0, 11, 20}, E{0x80, 0, 0, 42}}).end().reply(),
        RecordBytes("BAAD").attr_list({E{0x80, 0, 0, 42}}).file_name(5, QStringLiteral("b"), 1, 4, 0).end().reply(),
        RecordBytes().file_name(5, QStringLiteral("a"), 1, 0, 0).raw_attr_header(0x20, 6).end().reply(),
        RecordBytes().raw_attr_header(0x40, 0x7FFFFFF0).reply(80),
        // A 4-byte attribute: the size walk goes on (into a 12-byte one made
        // of the bytes after it), the list walk stops there.
        RecordBytes().raw_attr_header(0x40, 4).raw_attr_header(12, 0).attr_list({E{0x80, 0, 0, 42}}).end().reply(),
    };
    const auto check = [](const QByteArray& reply) {
        const NtfsBytes bytes(reinterpret_cast<const unsigned char*>(reply.constData()), std::size_t(reply.size()));
        const DataSizeScan scan = _mft_scan_data_size(bytes, 12);
        const std::uint64_t size = _mft_parse_filesize(bytes, 12);
        EXPECT_EQ(scan.size, size) << reply.toHex().constData();
        if (size == 0)
            EXPECT_EQ(scan.data_ref, _mft_attr_list_data_ref(bytes, 12)) << reply.toHex().constData();
        else
            EXPECT_FALSE(scan.data_ref.has_value());
    };
    std::mt19937 rng(26);
    for (const QByteArray& full : records) {
        const qsizetype marker = full.indexOf(QByteArray("\xFF\xFF\xFF\xFF", 4), 12);
        const int used = marker < 0 ? 80 : int(marker) + 8;
        for (int cut = 12; cut <= std::min<int>(int(full.size()), used + 40); ++cut)
            check(full.left(cut));
        for (int round = 0; round < 400; ++round) {
            QByteArray changed = full.left(std::max(used + 8, 80));
            for (int k = 0; k < 3; ++k)
                changed[12 + int(rng() % std::uint32_t(changed.size() - 12))] = char(rng());
            check(changed);
        }
    }
}

TEST(MftRecordReader, FollowsTheAttributeListToTheExtensionRecord)
{
    using E = RecordBytes::ListEntry;
    FakeVolumeIo io;
    const std::uint64_t base = (3ULL << 48) | 900;
    const std::uint64_t ext = (1ULL << 48) | 901;
    auto h = device_with(io,
                         {
                             {base,
                              RecordBytes()
                                  .file_name(5, QStringLiteral("big.bin"), 1, 0, kEpoch)
                                  .attr_list({E{0x80, 0, 0, ext}})
                                  .end()
                                  .reply()},
                             {ext, RecordBytes().data_nonresident(6700000000ULL).end().reply()},
                             {7, RecordBytes().file_name(5, QStringLiteral("x"), 1, 0, 0).end().reply().left(11)},
                         });
    const FileNameMeta meta = _mft_record_meta(*h, base);
    EXPECT_EQ(meta.name.value_or(QString()), QStringLiteral("big.bin"));
    EXPECT_EQ(meta.size, 6700000000ULL);
    EXPECT_EQ(io.calls().size(), 2u);
    MftSizeReader sizes(*h);
    EXPECT_EQ(sizes.size_of(base), 6700000000ULL);
    EXPECT_EQ(io.calls().size(), 4u);
    // An 11-byte reply is no record.
    EXPECT_TRUE(_mft_record_meta(*h, 7).empty());
    EXPECT_EQ(sizes.size_of(7), 0u);
    EXPECT_EQ(sizes.size_of(12345), 0u);
}
