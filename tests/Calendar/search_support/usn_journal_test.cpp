#include "Calendar/search_support/ntfs_record_bytes.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/usn_journal.h"
#include "Calendar/search_support/usn_path_resolver.h"
#include "support/fake_volume_io.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace brindle;
using brindle::test::RecordBytes;
using brindle::test::usn_record_v2;

namespace {

struct WindowsScope {
    WindowsScope()
    {
        PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Windows, [](const QString&) { return true; }));
    }
    ~WindowsScope() { PathPolicy::set_current(nullptr); }
};

std::vector<unsigned char> buffer_of(const QByteArray& records, std::uint64_t next = 77)
{
    QByteArray b(8, '\0');
    brindle::test::put_le(b, 0, next, 8);
    b += records;
    return std::vector<unsigned char>(b.begin(), b.end());
}

std::vector<UsnRecord> walk(const std::vector<unsigned char>& buf, std::size_t n)
{
    std::vector<UsnRecord> out;
    auto w = _iter_usn_records(buf, n);
    while (auto r = w.next())
        out.push_back(*r);
    return out;
}

// Folder records for the resolver: number -> (name, parent).
std::unique_ptr<VolumeDevice> folders(FakeVolumeIo& io, QHash<std::uint64_t, std::pair<QString, std::uint64_t>> dirs)
{
    io.set_volume(QStringLiteral("C:"),
                  [dirs](std::uint32_t, const void* in, std::size_t, void* out, std::size_t out_len) -> ControlResult {
                      std::uint64_t ref = 0;
                      std::memcpy(&ref, in, 8);
                      auto it = dirs.constFind(ref);
                      if (it == dirs.cend())
                          return {false, 0, 87};
                      const QByteArray reply = RecordBytes().file_name(it->second, it->first, 1, 0, 0).end().reply();
                      std::memcpy(out, reply.constData(), std::min<std::size_t>(out_len, std::size_t(reply.size())));
                      return {true, 200, 0};
                  });
    std::uint32_t err = 0;
    return io.open_volume(QStringLiteral("C:"), &err);
}

} // namespace

TEST(UsnRecordWalk, ProducesRecordsUpToTheReturnedBytes)
{
    const QByteArray a = usn_record_v2(100, 5, 0x100 | 0x2, 0x20, QStringLiteral("a.txt"));
    const QByteArray old = usn_record_v2(101, 5, 0x100, 0, QStringLiteral("v1"), 1);
    const QByteArray b = usn_record_v2(102, 5, 0x1000, 0x10, QStringLiteral("b"));
    auto buf = buffer_of(a + old + b);
    auto recs = walk(buf, buf.size());
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].name, QStringLiteral("a.txt"));
    EXPECT_EQ(recs[0].reason, 0x102u);
    EXPECT_EQ(recs[0].fattr, 0x20u);
    EXPECT_EQ(recs[1].file_ref, 102u);
    // n cuts the last record: it is not produced and nothing past n is read.
    EXPECT_EQ(walk(buf, buf.size() - 1).size(), 1u);
    EXPECT_TRUE(walk(buffer_of({}), 8).empty());
    // A zero length stops at once.
    QByteArray zero(16, '\0');
    EXPECT_EQ(walk(buffer_of(a + zero + b), 8 + a.size() + 16 + b.size()).size(), 1u);
    // Shorter than the fixed part, or a name running past the record: skipped.
    QByteArray short_rec(24, '\0');
    brindle::test::put_le(short_rec, 0, 24, 4);
    brindle::test::put_le(short_rec, 4, 2, 2);
    QByteArray long_name = usn_record_v2(103, 5, 0, 0, QStringLiteral("zz"));
    brindle::test::put_le(long_name, 56, 200, 2);
    auto mixed = buffer_of(short_rec + long_name + b);
    auto got = walk(mixed, mixed.size());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].file_ref, 102u);
}

TEST(UsnJournal, ReadsAndFailuresCarryTheErrorCode)
{
    WindowsScope scope;
    FakeVolumeIo* io = new FakeVolumeIo;
    VolumeIo::set_current(std::shared_ptr<VolumeIo>(io));
    io->set_volume(QStringLiteral("C:"),
                   [](std::uint32_t code, const void*, std::size_t, void* out, std::size_t) -> ControlResult {
                       if (code == FSCTL_QUERY_USN_JOURNAL) {
                           std::uint64_t id = 9;
                           std::int64_t next = 1234;
                           std::memcpy(out, &id, 8);
                           std::memcpy(static_cast<char*>(out) + 16, &next, 8);
                           return {true, 64, 0};
                       }
                       std::uint64_t next = 555;
                       std::memcpy(out, &next, 8);
                       return {true, 8, 0};
                   });
    auto h = _usn_open_volume(QStringLiteral("c:\\"));
    EXPECT_EQ(_usn_query_journal(*h), std::make_pair(std::uint64_t(9), std::int64_t(1234)));
    std::vector<unsigned char> buf(1 << 20);
    EXPECT_EQ(_usn_read_journal(*h, 9, 1234, buf), std::make_pair(std::uint64_t(555), std::uint32_t(8)));
    try {
        _usn_open_volume(QStringLiteral("q:"));
        FAIL();
    } catch (const VolumeError& e) {
        EXPECT_STREQ(e.what(), "open volume Q: failed: 2");
    }
    VolumeIo::set_current(nullptr);
}

TEST(UsnJournal, LinuxVolumesHaveNoActiveJournal)
{
    // The image back end answers reads with "not active".
    std::uint32_t err = 0;
    EXPECT_EQ(VolumeIo::current().open_volume(QStringLiteral("/definitely/not/mounted"), &err), nullptr);
    EXPECT_EQ(err, win_error::FILE_NOT_FOUND);
}

TEST(UsnPathResolver, WalksParentsWithABoundedMap)
{
    WindowsScope scope;
    FakeVolumeIo io;
    auto h = folders(io,
                     {{800, {QStringLiteral("Users"), 5}},
                      {801, {QStringLiteral("Docs"), 800}},
                      {900, {QStringLiteral("Loop"), 901}},
                      {901, {QStringLiteral("Back"), 900}},
                      {950, {QStringLiteral("Orphan"), 949}}});
    UsnDirCache cache;
    const QString dl = QStringLiteral("C:");
    EXPECT_EQ(_usn_resolve_path(*h, 1, (7ULL << 48) | 5, QStringLiteral("a.txt"), dl, cache),
              QStringLiteral("C:\\a.txt"));
    EXPECT_EQ(_usn_resolve_path(*h, 1, 3, QStringLiteral("b"), dl, cache), QStringLiteral("C:\\b"));
    EXPECT_TRUE(io.calls().empty());
    EXPECT_EQ(_usn_resolve_dir(*h, 801, dl, cache), QStringLiteral("C:\\Users\\Docs"));
    EXPECT_EQ(io.calls().size(), 2u);
    EXPECT_EQ(cache.value(800), QStringLiteral("C:\\Users"));
    EXPECT_EQ(cache.value(801), QStringLiteral("C:\\Users\\Docs"));
    EXPECT_EQ(_usn_resolve_path(*h, 999, 801, QStringLiteral("f.txt"), dl, cache),
              QStringLiteral("C:\\Users\\Docs\\f.txt"));
    EXPECT_EQ(io.calls().size(), 2u);
    // Another sequence number is another folder.
    EXPECT_FALSE(_usn_resolve_dir(*h, (2ULL << 48) | 801, dl, cache).has_value());
    // A loop and a broken chain give no value and store nothing.
    EXPECT_FALSE(_usn_resolve_dir(*h, 900, dl, cache).has_value());
    EXPECT_FALSE(_usn_resolve_path(*h, 0, 950, QStringLiteral("x"), dl, cache).has_value());
    EXPECT_EQ(cache.size(), 2);
}

TEST(UsnPathResolver, MapStopsGrowingAtItsCap)
{
    WindowsScope scope;
    FakeVolumeIo io;
    auto h = folders(io, {{800, {QStringLiteral("New"), 5}}, {801, {QStringLiteral("Other"), 5}}});
    UsnDirCache cache;
    for (int i = 0; i < USN_DIR_CACHE_CAP - 1; ++i)
        cache.insert(100000 + std::uint64_t(i), QStringLiteral("C:\\x"));
    EXPECT_EQ(_usn_resolve_dir(*h, 800, QStringLiteral("C:"), cache), QStringLiteral("C:\\New"));
    EXPECT_EQ(cache.size(), USN_DIR_CACHE_CAP);
    EXPECT_EQ(_usn_resolve_dir(*h, 801, QStringLiteral("C:"), cache), QStringLiteral("C:\\Other"));
    EXPECT_EQ(cache.size(), USN_DIR_CACHE_CAP);
    EXPECT_FALSE(cache.contains(801));
}
