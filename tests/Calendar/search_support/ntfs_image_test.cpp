#include "Calendar/search_support/mft_record_reader.h"
#include "Calendar/search_support/mft_volume_iterator.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/usn_journal.h"
#include "Calendar/search_support/volume_error.h"
#include "platform/ntfs_image.h"
#include "platform/ntfs_volume_io.h"
#include "support_ntfs/ntfs_image_writer.h"
#include "support_ntfs/ntfs_reference.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::NtfsImageWriter;

namespace {

const QString kMount = QStringLiteral("/mnt/brindle-test-image");

// An image with nested folders, resident and non-resident files and CJK names.
class NtfsImageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        image_ = tmp_.filePath(QStringLiteral("vol.img"));
        NtfsImageWriter w(image_, 24);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        for (const char* d : {"Docs", "Docs/Work", "Docs/Work/深层", "Media", "Empty dir", "Docs/Work/深层/x"})
            ASSERT_TRUE(w.add_dir(QString::fromUtf8(d))) << d;
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(w.add_file_of_size(QStringLiteral("Media/clip%1.mp4").arg(i), i * 997));
        ASSERT_TRUE(w.add_file(QStringLiteral("Docs/readme.txt"), "hello"));
        ASSERT_TRUE(w.add_file_of_size(QStringLiteral("Docs/Work/big.bin"), 300000));
        ASSERT_TRUE(w.add_file(QString::fromUtf8("Docs/Work/深层/报告.docx"), "abc"));
        ASSERT_TRUE(w.add_file(QStringLiteral("top.pdf"), QByteArray()));
        ASSERT_TRUE(w.close());
        io_ = std::make_shared<NtfsVolumeIo>();
        io_->map_image(kMount, image_);
        VolumeIo::set_current(io_);
    }
    void TearDown() override { VolumeIo::set_current(nullptr); }

    QMap<QString, bool> ntfsls_listing() const { return test::ntfsls_listing(image_); }
    std::uint64_t ntfsinfo_size(const QString& rel) const { return test::ntfsinfo_data_size(image_, rel); }

    QTemporaryDir tmp_;
    QString image_;
    std::shared_ptr<NtfsVolumeIo> io_;
};

TEST_F(NtfsImageFixture, EnumerationEqualsNtfslsAndSizesEqualNtfsinfo)
{
    QMap<QString, bool> listed;
    QMap<QString, std::uint64_t> sizes;
    bool files_started = false;
    auto it = _iter_mft_volume(kMount, {kMount});
    while (auto e = it.next()) {
        ASSERT_TRUE(e->path.startsWith(kMount + QLatin1Char('/'))) << e->path.toStdString();
        const QString rel = e->path.mid(kMount.size());
        EXPECT_FALSE(listed.contains(rel)) << rel.toStdString();
        listed.insert(rel, e->is_dir);
        sizes.insert(rel, e->size);
        EXPECT_EQ(e->root_key, kMount);
        EXPECT_GT(e->mtime, 1.0e9);
        if (!e->is_dir)
            files_started = true;
        else
            EXPECT_FALSE(files_started) << "folder after a file: " << rel.toStdString();
    }
    EXPECT_EQ(listed, ntfsls_listing());
    EXPECT_EQ(listed.size(), 6 + 44);
    for (const QString& rel : {QStringLiteral("/Docs/readme.txt"), QStringLiteral("/Docs/Work/big.bin"),
                               QStringLiteral("/Media/clip39.mp4"), QStringLiteral("/top.pdf")})
        EXPECT_EQ(sizes.value(rel), ntfsinfo_size(rel)) << rel.toStdString();
    EXPECT_EQ(sizes.value(QStringLiteral("/Docs/Work/big.bin")), 300000u);
}

TEST_F(NtfsImageFixture, FolderRootIsFoundByNameAndOwnEntryListed)
{
    const QString root = kMount + QStringLiteral("/Docs/Work");
    QStringList got;
    auto it = _iter_mft_volume(kMount, {root + QLatin1Char('/')});
    while (auto e = it.next())
        got.append(e->path.mid(root.size()));
    got.sort();
    EXPECT_EQ(got,
              QStringList({QString(), QStringLiteral("/big.bin"), QString::fromUtf8("/深层"),
                           QString::fromUtf8("/深层/x"), QString::fromUtf8("/深层/报告.docx")}));
}

TEST_F(NtfsImageFixture, JournalReadsAreNotActiveAndRecordsResolve)
{
    auto h = _usn_open_volume(kMount);
    const auto [id, next] = _usn_query_journal(*h);
    EXPECT_GT(next, 0);
    std::vector<unsigned char> buf(1 << 16);
    try {
        _usn_read_journal(*h, id, next, buf);
        FAIL();
    } catch (const VolumeError& e) {
        EXPECT_EQ(e.code(), win_error::JOURNAL_NOT_ACTIVE);
        EXPECT_STREQ(e.what(), "read USN journal failed: 1179");
    }
    const auto docs = _dir_record_number(kMount + QStringLiteral("/Docs"));
    ASSERT_TRUE(docs.has_value());
    const FileNameMeta meta = _mft_record_meta(*h, *docs);
    EXPECT_EQ(meta.name.value_or(QString()), QStringLiteral("Docs"));
    EXPECT_EQ(meta.parent_ref.value_or(0) & 0xFFFFFFFFFFFFULL, 5u);
    EXPECT_FALSE(_dir_record_number(kMount + QStringLiteral("/nope")).has_value());
}

TEST_F(NtfsImageFixture, DamagedRecordsAndVolumesAreRefused)
{
    std::uint32_t err = 0;
    auto image = NtfsImage::open(image_, &err);
    ASSERT_TRUE(image);
    const auto media = image->lookup_folder({QStringLiteral("Media")});
    ASSERT_TRUE(media.has_value());
    // Break the second sector's fix-up of the Media folder's record on disk.
    std::vector<unsigned char> rec(image->record_size());
    ASSERT_TRUE(image->read_record(*media, rec.data()));
    const QString path = image_;
    image.reset();
    {
        // Find the record by its bytes: the first sector is unchanged by fix-ups.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        const QByteArray head(reinterpret_cast<const char*>(rec.data()), 200);
        const qsizetype at = all.indexOf(head);
        ASSERT_GE(at, 0);
        ASSERT_TRUE(f.seek(at + 1022));
        f.write("\x55\x55", 2);
    }
    image = NtfsImage::open(path, &err);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->read_record(*media, rec.data()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec.data()), 4), QByteArray("BAAD"));
    // The folder and its files drop out; the rest is still listed.
    int clips = 0;
    int all = 0;
    auto it = _iter_mft_volume(kMount, {kMount});
    while (auto e = it.next()) {
        ++all;
        clips += e->path.contains(QLatin1String("clip"));
    }
    EXPECT_EQ(clips, 0);
    EXPECT_EQ(all, 9);

    QFile junk(tmp_.filePath(QStringLiteral("junk.img")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(1 << 16, 'j'));
    junk.close();
    EXPECT_EQ(NtfsImage::open(junk.fileName(), &err), nullptr);
    EXPECT_EQ(err, win_error::UNRECOGNIZED_VOLUME);
    io_->map_image(QStringLiteral("/mnt/junk"), junk.fileName());
    try {
        _usn_open_volume(QStringLiteral("/mnt/junk"));
        FAIL();
    } catch (const VolumeError& e) {
        EXPECT_STREQ(e.what(), "open volume /mnt/junk failed: 1005");
    }
}

// Every USN record of one listing code, whole, in order.
std::vector<QByteArray> listing(NtfsImage& image, std::uint32_t code)
{
    std::vector<QByteArray> out;
    std::vector<unsigned char> buf(64 * 1024);
    unsigned char in[32] = {};
    while (true) {
        const ControlResult r = image.control(code, in, sizeof in, buf.data(), buf.size());
        if (!r.ok) {
            EXPECT_EQ(r.error, win_error::HANDLE_EOF);
            return out;
        }
        for (std::size_t off = 8; off < r.returned;) {
            std::uint32_t len = 0;
            std::memcpy(&len, buf.data() + off, 4);
            out.emplace_back(reinterpret_cast<const char*>(buf.data() + off), len);
            off += len;
        }
        std::memcpy(in, buf.data(), 8);
    }
}

bool lists_folder(const QByteArray& usn)
{
    return usn.at(52) & 0x10;
}

// More records than one read window holds; a file whose used bytes end in
// its first sector but whose second sector's fix-up fails is not listed.
TEST(NtfsImageWindows, ListingsCrossWindowsAndFolderListingIsTheFoldersOfTheFull)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("many.img"));
    NtfsImageWriter w(path, 64);
    ASSERT_TRUE(w.ok());
    for (int d = 0; d < 30; ++d)
        ASSERT_TRUE(w.add_dir(QStringLiteral("d%1").arg(d)));
    for (int f = 0; f < 4400; ++f)
        ASSERT_TRUE(w.add_file(QStringLiteral("d%1/f%2.txt").arg(f % 30).arg(f), QByteArray(f % 7, 'x')));
    ASSERT_TRUE(w.close());

    std::uint32_t err = 0;
    auto image = NtfsImage::open(path, &err);
    ASSERT_TRUE(image);
    ASSERT_GT(image->record_count() * image->record_size(), 4u << 20);
    const std::vector<QByteArray> all = listing(*image, FSCTL_ENUM_USN_DATA);
    std::vector<QByteArray> folders_of_all;
    int files = 0;
    for (const QByteArray& r : all) {
        if (lists_folder(r))
            folders_of_all.push_back(r);
        else
            files += QString::fromUtf16(reinterpret_cast<const char16_t*>(r.constData() + 60), (r.at(56) & 0xFF) / 2)
                         .endsWith(QLatin1String(".txt"));
    }
    EXPECT_EQ(files, 4400);
    EXPECT_EQ(folders_of_all.size(), 30u);
    EXPECT_EQ(listing(*image, FSCTL_ENUM_USN_FOLDERS), folders_of_all);

    // Sizes come from records read through the same windows.
    auto io = std::make_shared<NtfsVolumeIo>();
    io->map_image(kMount, path);
    VolumeIo::set_current(io);
    int sized = 0;
    auto it = _iter_mft_volume(kMount, {kMount});
    while (auto e = it.next())
        if (!e->is_dir) {
            const int f = e->name.mid(1, e->name.size() - 5).toInt();
            EXPECT_EQ(e->size, std::uint64_t(f % 7)) << e->name.toStdString();
            ++sized;
        }
    EXPECT_EQ(sized, 4400);

    // Break the second sector's fix-up of the last file's record on disk.
    const QByteArray f_last = all.back();
    std::uint64_t ref = 0;
    std::memcpy(&ref, f_last.constData() + 8, 8);
    std::vector<unsigned char> rec(image->record_size());
    ASSERT_TRUE(image->read_record(ref & 0xFFFFFFFFFFFFULL, rec.data()));
    std::uint32_t used = 0;
    std::memcpy(&used, rec.data() + 0x18, 4);
    ASSERT_LE(used, 510u);
    image.reset();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(rec.data()), 400));
        ASSERT_GE(at, 0);
        ASSERT_TRUE(f.seek(at + 1022));
        f.write("\x55\x55", 2);
    }
    image = NtfsImage::open(path, &err);
    ASSERT_TRUE(image);
    const std::vector<QByteArray> after = listing(*image, FSCTL_ENUM_USN_DATA);
    EXPECT_EQ(after.size(), all.size() - 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), f_last), 0);
    VolumeIo::set_current(nullptr);
}

TEST(NtfsRunList, DecodesAndRefusesBadRuns)
{
    const struct {
        std::vector<unsigned char> bytes;
        bool ok;
        std::size_t runs;
    } cases[] = {
        {{0x21, 0x10, 0x00, 0x01, 0x00}, true, 1},                    // 16 clusters at 256
        {{0x21, 0x10, 0x00, 0x01, 0x11, 0x08, 0x20, 0x00}, true, 2},  // second run relative +32
        {{0x01, 0x05, 0x21, 0x04, 0x00, 0x02, 0x00}, true, 2},        // sparse run then a real one
        {{0x91, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, false, 0},       // offset field over 8 bytes
        {{0x20, 0x00, 0x01, 0x00}, false, 0},                         // no length field
        {{0x21, 0x00, 0x00, 0x01, 0x00}, false, 0},                   // zero length
        {{0x21, 0x10, 0x00, 0x01, 0x11, 0x08, 0xFC, 0x00}, false, 0}, // overlaps the first run
        {{0x21, 0x10, 0xF0, 0xFF, 0x00}, false, 0},                   // before the volume start
        {{0x22, 0x10, 0x00, 0xFF, 0x0F, 0x00}, false, 0},             // past the volume end
        {{0x21, 0x10}, false, 0},                                     // cut short
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<NtfsRun> runs;
        EXPECT_EQ(NtfsImage::decode_runs(cases[i].bytes.data(), cases[i].bytes.size(), 4096, &runs), cases[i].ok) << i;
        if (cases[i].ok)
            EXPECT_EQ(runs.size(), cases[i].runs) << i;
    }
}

TEST(NtfsFixups, AppliedOrMarkedBaad)
{
    std::vector<unsigned char> rec(1024, 0);
    std::memcpy(rec.data(), "FILE", 4);
    rec[4] = 48; // update sequence array at 48, 3 entries
    rec[6] = 3;
    rec[48] = 0x07;
    rec[49] = 0x00;
    rec[50] = 0xAA;
    rec[51] = 0xBB;
    rec[52] = 0xCC;
    rec[53] = 0xDD;
    rec[510] = 0x07;
    rec[1022] = 0x07;
    auto good = rec;
    EXPECT_TRUE(NtfsImage::apply_fixups(good.data(), good.size()));
    EXPECT_EQ(good[510], 0xAA);
    EXPECT_EQ(good[1023], 0xDD);
    auto bad = rec;
    bad[1022] = 0x08;
    EXPECT_FALSE(NtfsImage::apply_fixups(bad.data(), bad.size()));
    EXPECT_EQ(std::memcmp(bad.data(), "BAAD", 4), 0);
    auto wrong_count = rec;
    wrong_count[6] = 9;
    EXPECT_FALSE(NtfsImage::apply_fixups(wrong_count.data(), wrong_count.size()));
}

// Files whose names and data an attribute list moved to extension records:
// one in a thousand pieces, one with hundreds of streams, and a folder with
// hundreds of streams holding a file.
TEST(NtfsExtensionRecords, EnumerationFollowsTheAttributeListToNamesAndSizes)
{
    QTemporaryDir tmp;
    const QString image = tmp.filePath(QStringLiteral("ext.img"));
    NtfsImageWriter w(image, 32);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    ASSERT_TRUE(w.add_dir(QStringLiteral("Frag")));
    ASSERT_TRUE(w.add_dir(QStringLiteral("Streamy")));
    ASSERT_TRUE(w.add_file(QStringLiteral("Streamy/inside.txt"), "in"));
    ASSERT_TRUE(w.add_streams(QStringLiteral("Streamy"), 300, 40)) << w.error().toStdString();
    ASSERT_TRUE(w.add_file_with_streams(QStringLiteral("streams.txt"), "base", 300, 40)) << w.error().toStdString();
    ASSERT_TRUE(w.add_file_with_streams(QStringLiteral("Frag/big streams.bin"), QByteArray(9000, 'b'), 300, 40));
    ASSERT_TRUE(w.add_fragmented_file(QStringLiteral("Frag/split.bin"), 1000)) << w.error().toStdString();
    ASSERT_TRUE(w.close());
    auto io = std::make_shared<NtfsVolumeIo>();
    io->map_image(kMount, image);
    VolumeIo::set_current(io);

    QMap<QString, bool> listed;
    QMap<QString, std::uint64_t> sizes;
    auto it = _iter_mft_volume(kMount, {kMount});
    while (auto e = it.next()) {
        const QString rel = e->path.mid(kMount.size());
        listed.insert(rel, e->is_dir);
        sizes.insert(rel, e->size);
        EXPECT_GT(e->mtime, 1.0e9) << rel.toStdString();
    }
    EXPECT_EQ(listed, test::ntfsls_listing(image));
    for (const QString& rel : {QStringLiteral("/streams.txt"), QStringLiteral("/Frag/big streams.bin"),
                               QStringLiteral("/Frag/split.bin"), QStringLiteral("/Streamy/inside.txt")})
        EXPECT_EQ(sizes.value(rel), test::ntfsinfo_data_size(image, rel)) << rel.toStdString();
    EXPECT_EQ(sizes.value(QStringLiteral("/streams.txt")), 4u);
    EXPECT_EQ(sizes.value(QStringLiteral("/Frag/big streams.bin")), 9000u);
    EXPECT_EQ(sizes.value(QStringLiteral("/Frag/split.bin")), 1000u * 4096u);
    VolumeIo::set_current(nullptr);
}

} // namespace
