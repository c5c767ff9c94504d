#include "Calendar/search_support/mft_volume_iterator.h"
#include "Calendar/search_support/ntfs_record_bytes.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/volume_error.h"
#include "support/fake_volume_io.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>

using namespace brindle;
using brindle::test::RecordBytes;
using brindle::test::usn_record_v2;

namespace {

struct Rec {
    std::uint64_t number;
    std::uint64_t parent;
    const char* name;
    bool dir;
};

// A Windows-form volume "C:" whose enumeration lists `recs` in record order,
// `per_call` records per buffer; files report a size of 10 x their number.
class FakeVolume {
public:
    FakeVolume(std::vector<Rec> recs, QHash<QString, std::uint64_t> dirs, std::size_t per_call = 2,
               bool first_call_too_small = false)
    {
        PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Windows, [](const QString&) { return true; }));
        io_ = new FakeVolumeIo;
        VolumeIo::set_current(std::shared_ptr<VolumeIo>(io_));
        for (auto it = dirs.cbegin(); it != dirs.cend(); ++it)
            io_->set_dir_record(it.key(), it.value());
        std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.number < b.number; });
        auto small = std::make_shared<bool>(first_call_too_small);
        io_->set_volume(QStringLiteral("C:"),
                        [recs, per_call, small](std::uint32_t code, const void* in, std::size_t, void* out,
                                                std::size_t out_len) -> ControlResult {
                            std::uint64_t arg = 0;
                            std::memcpy(&arg, in ? in : &arg, 8);
                            if (code == FSCTL_QUERY_USN_JOURNAL)
                                return {true, 64, 0};
                            if (code == FSCTL_GET_NTFS_FILE_RECORD) {
                                const QByteArray reply = RecordBytes().data_nonresident(arg * 10).end().reply(4108);
                                std::memcpy(out, reply.constData(),
                                            std::min<std::size_t>(out_len, std::size_t(reply.size())));
                                return {true, 400, 0};
                            }
                            if (*small && out_len <= (1u << 20)) {
                                *small = false;
                                return {false, 0, 122};
                            }
                            QByteArray b(8, '\0');
                            std::size_t n = 0;
                            std::uint64_t next = 0;
                            for (const Rec& r : recs) {
                                if (r.number < arg || n == per_call)
                                    continue;
                                b += usn_record_v2(r.number | (1ULL << 48), r.parent, 0, r.dir ? 0x10 : 0x20,
                                                   QString::fromUtf8(r.name), 2,
                                                   116444736000000000LL + 10000000LL * std::int64_t(r.number));
                                next = r.number + 1;
                                ++n;
                            }
                            if (n == 0)
                                return {false, 0, 38};
                            brindle::test::put_le(b, 0, next, 8);
                            std::memcpy(out, b.constData(), std::size_t(b.size()));
                            return {true, std::uint32_t(b.size()), 0};
                        });
    }
    ~FakeVolume()
    {
        VolumeIo::set_current(nullptr);
        PathPolicy::set_current(nullptr);
    }
    FakeVolumeIo& io() { return *io_; }

private:
    FakeVolumeIo* io_;
};

std::vector<MftEntry> drain(MftVolumeIterator it)
{
    std::vector<MftEntry> out;
    while (auto e = it.next())
        out.push_back(*e);
    return out;
}

QStringList paths(const std::vector<MftEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.path);
    return out;
}

std::string failure_of(MftVolumeIterator it)
{
    try {
        while (it.next()) { }
    } catch (const VolumeError& e) {
        return e.what();
    }
    return "none";
}

} // namespace

TEST(MftVolumeIterator, DriveRootPlacesFoldersDepthFirstThenFiles)
{
    FakeVolume vol({{20, 5, "A", true},
                    {21, 30, "Late", true},   // parent listed later: waits
                    {22, 21, "Deeper", true}, // waits under a waiting folder
                    {23, 5, "top.txt", false},
                    {24, 11, "Outside", true},
                    {30, 20, "B", true},
                    {31, 22, "x.pdf", false},
                    {32, 99, "never", true}}, // its parent never comes
                   {{QStringLiteral("C:\\"), 5}});
    const auto entries = drain(_iter_mft_volume(QStringLiteral("c:"), {QStringLiteral("C:\\")}));
    EXPECT_EQ(paths(entries),
              QStringList({QStringLiteral("C:\\A"), QStringLiteral("C:\\A\\B"), QStringLiteral("C:\\A\\B\\Late"),
                           QStringLiteral("C:\\A\\B\\Late\\Deeper"), QStringLiteral("C:\\top.txt"),
                           QStringLiteral("C:\\A\\B\\Late\\Deeper\\x.pdf")}));
    EXPECT_EQ(entries[0].root_key, QStringLiteral("c:\\"));
    EXPECT_TRUE(entries[0].is_dir);
    EXPECT_EQ(entries[0].size, 0u);
    EXPECT_DOUBLE_EQ(entries[0].mtime, 20.0);
    EXPECT_FALSE(entries[4].is_dir);
    EXPECT_EQ(entries[4].size, ((1ULL << 48) | 23) * 10);
    EXPECT_EQ(vol.io().open_devices(), 0);
}

TEST(MftVolumeIterator, FolderRootsNestAndDropOutsiders)
{
    FakeVolume vol({{20, 5, "Users", true},
                    {21, 20, "Me", true},
                    {22, 21, "Docs", true},
                    {23, 5, "Other", true},
                    {24, 23, "child", true},
                    {25, 22, "d.doc", false},
                    {26, 21, "m.txt", false},
                    {27, 23, "o.txt", false}},
                   {{QStringLiteral("C:\\Users\\Me"), 21},
                    {QStringLiteral("C:\\Users\\Me\\Docs"), 22},
                    {QStringLiteral("C:\\users\\me"), 21}});
    const auto entries = drain(_iter_mft_volume(
        QStringLiteral("C:"),
        {QStringLiteral("C:\\Users\\Me"), QStringLiteral("C:/Users/Me/Docs/"), QStringLiteral("C:\\missing")}));
    QStringList got;
    for (const auto& e : entries)
        got.append(e.root_key + QLatin1Char('|') + e.path);
    EXPECT_EQ(got,
              QStringList({QStringLiteral("c:\\users\\me|C:\\Users\\Me"),
                           QStringLiteral("c:\\users\\me\\docs|C:\\Users\\Me\\Docs"),
                           QStringLiteral("c:\\users\\me\\docs|C:\\Users\\Me\\Docs\\d.doc"),
                           QStringLiteral("c:\\users\\me|C:\\Users\\Me\\m.txt")}));
    EXPECT_EQ(entries[0].name, QStringLiteral("Me"));
}

TEST(MftVolumeIterator, FailuresAfterTheSecondPass)
{
    {
        FakeVolume vol({}, {{QStringLiteral("C:\\"), 5}});
        EXPECT_EQ(failure_of(_iter_mft_volume(QStringLiteral("C:"), {QStringLiteral("C:\\")})),
                  "MFT enumeration returned no records");
    }
    {
        FakeVolume vol({{20, 5, "a", true}}, {});
        EXPECT_EQ(failure_of(_iter_mft_volume(QStringLiteral("C:"), {QStringLiteral("C:\\x\\y")})),
                  "MFT root anchoring failed: no root MFT record number resolved for ['C:\\\\x\\\\y']");
    }
    {
        FakeVolume vol({{20, 7, "a", true}}, {{QStringLiteral("C:\\r"), 40}});
        EXPECT_EQ(failure_of(_iter_mft_volume(QStringLiteral("C:"), {QStringLiteral("C:\\r")})),
                  "MFT enumeration yielded 0 entries under roots ['C:\\\\r'] (records parsed=True)");
    }
    {
        FakeVolume vol({}, {});
        EXPECT_EQ(failure_of(_iter_mft_volume(QStringLiteral("D:"), {QStringLiteral("D:\\")})),
                  "open volume D: failed: 2");
    }
}

TEST(MftVolumeIterator, LazyGrowsItsBufferAndClosesWhenDropped)
{
    FakeVolume vol({{20, 5, "a", true}, {21, 5, "b", true}, {22, 5, "c.txt", false}}, {{QStringLiteral("C:\\"), 5}}, 2,
                   true);
    {
        auto it = _iter_mft_volume(QStringLiteral("C:"), {QStringLiteral("C:\\")});
        EXPECT_EQ(vol.io().open_devices(), 0);
        EXPECT_TRUE(vol.io().calls().empty());
        ASSERT_TRUE(it.next().has_value());
        EXPECT_EQ(vol.io().open_devices(), 1);
    }
    EXPECT_EQ(vol.io().open_devices(), 0);
    // The refused first call was repeated from the same start.
    ASSERT_GE(vol.io().calls().size(), 3u);
    EXPECT_EQ(vol.io().calls()[2].code, vol.io().calls()[1].code);
    EXPECT_EQ(vol.io().calls()[2].arg, 0u);
}
