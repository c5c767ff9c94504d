// The part of the NTFS reader that follows a file's attribute list into its
// extension records: names of files with many streams or links, and the
// data size of heavily fragmented files, lie there.
#include "platform/ntfs_image.h"

#include "platform/ntfs_le.h"

#include <algorithm>

namespace brindle {

namespace ntfs_image_extensions_detail {
namespace {

using namespace ntfs_le;

constexpr std::uint64_t kListRefMask = 0xFFFFFFFFFFFFULL;
constexpr std::uint64_t kListNoLcn = ~0ULL;
constexpr std::uint64_t kListNoRecord = ~0ULL;
constexpr std::uint32_t kListEnd = 0xFFFFFFFF;
constexpr std::uint32_t kTypeAttrList = 0x20;
constexpr std::uint32_t kTypeFileName = 0x30;
constexpr std::uint32_t kTypeData = 0x80;
// An attribute list holds one entry per attribute segment: far below this
// even for a file in a hundred thousand pieces.
constexpr std::uint64_t kListMaxBytes = 4u << 20;

// Calls `visit(attr, len)` for each attribute header of a record, in order,
// while it returns true; every header lies inside the used bytes.
template <class F> void each_attribute_of(const unsigned char* rec, std::size_t record_size, F&& visit)
{
    const std::size_t limit = std::min<std::size_t>(record_size, le32(rec + 0x18));
    std::size_t pos = le16(rec + 0x14);
    while (pos + 24 <= limit) {
        const std::uint32_t type = le32(rec + pos);
        const std::uint32_t len = le32(rec + pos + 4);
        if (type == kListEnd || len < 24 || len > limit - pos)
            return;
        if (!visit(rec + pos, len))
            return;
        pos += len;
    }
}

// A resident attribute's value, or null when it does not fit its header.
const unsigned char* resident_value_of(const unsigned char* a, std::uint32_t len, std::uint32_t* vlen)
{
    if (a[8] != 0)
        return nullptr;
    *vlen = le32(a + 16);
    const std::uint16_t voff = le16(a + 20);
    if (voff > len || *vlen > len - voff)
        return nullptr;
    return a + voff;
}

} // namespace
} // namespace ntfs_image_extensions_detail

using namespace ntfs_image_extensions_detail;
using namespace ntfs_le;

bool NtfsImage::attribute_list(const unsigned char* base, std::vector<unsigned char>* out) const
{
    bool found = false;
    bool ok = false;
    each_attribute_of(base, record_size_, [&](const unsigned char* a, std::uint32_t len) {
        if (le32(a) != kTypeAttrList)
            return true;
        found = true;
        std::uint32_t vlen = 0;
        if (const unsigned char* v = resident_value_of(a, len, &vlen)) {
            out->assign(v, v + vlen);
            ok = true;
            return false;
        }
        if (a[8] == 0 || len < 0x40)
            return false;
        const std::uint16_t runs_off = le16(a + 0x20);
        const std::uint64_t size = le64(a + 0x30);
        std::vector<NtfsRun> runs;
        if (runs_off >= len || size > kListMaxBytes
            || !decode_runs(a + runs_off, len - runs_off, total_clusters_, &runs))
            return false;
        out->assign(std::size_t(size), 0);
        std::uint64_t done = 0;
        for (const NtfsRun& r : runs) {
            if (done >= size)
                break;
            if (r.lcn == kListNoLcn)
                return false;
            const std::uint64_t bytes = std::min(r.length * cluster_size_, size - done);
            if (!read_at(r.lcn * cluster_size_, out->data() + done, std::size_t(bytes)))
                return false;
            done += bytes;
        }
        ok = done == size;
        return false;
    });
    return found && ok;
}

NtfsImage::ExtensionFacts NtfsImage::extension_facts(std::uint64_t number, const unsigned char* base) const
{
    ExtensionFacts facts;
    std::vector<unsigned char> list;
    if (!attribute_list(base, &list))
        return facts;
    std::vector<unsigned char> ext(record_size_);
    std::uint64_t loaded = kListNoRecord;
    // The extension record `rec` if it is one of this file's; read once per run of entries.
    auto extension = [&](std::uint64_t rec) -> const unsigned char* {
        if (rec == number)
            return base;
        if (rec != loaded) {
            loaded = kListNoRecord;
            if (!read_record(rec, ext.data()) || std::memcmp(ext.data(), "FILE", 4) != 0
                || !(le16(ext.data() + 0x16) & 1) || (le64(ext.data() + 0x20) & kListRefMask) != number)
                return nullptr;
            loaded = rec;
        }
        return ext.data();
    };
    // The attribute of `type` and instance `id` in record `rec`.
    auto find = [&](std::uint64_t rec, std::uint32_t type, std::uint16_t id,
                    std::uint32_t* len) -> const unsigned char* {
        const unsigned char* r = extension(rec);
        if (!r)
            return nullptr;
        const unsigned char* hit = nullptr;
        each_attribute_of(r, record_size_, [&](const unsigned char* a, std::uint32_t alen) {
            if (le32(a) == type && le16(a + 14) == id) {
                hit = a;
                *len = alen;
                return false;
            }
            return true;
        });
        return hit;
    };
    for (std::size_t pos = 0; pos + 26 <= list.size();) {
        const unsigned char* e = list.data() + pos;
        const std::uint32_t type = le32(e);
        const std::uint16_t elen = le16(e + 4);
        if (type == kListEnd || elen < 26 || elen > list.size() - pos)
            break;
        pos += elen;
        const std::uint8_t name_len = e[6];
        const std::uint64_t lowest_vcn = le64(e + 8);
        const std::uint64_t rec = le64(e + 16) & kListRefMask;
        const std::uint16_t id = le16(e + 24);
        std::uint32_t len = 0;
        if (type == kTypeFileName && (!facts.have_name || facts.dos_name)) {
            const unsigned char* a = find(rec, kTypeFileName, id, &len);
            std::uint32_t vlen = 0;
            const unsigned char* v = a ? resident_value_of(a, len, &vlen) : nullptr;
            if (!v || vlen < 66 || 66u + 2u * v[64] > vlen)
                continue;
            const bool dos = v[65] == 2;
            if (facts.have_name && dos)
                continue;
            facts.have_name = true;
            facts.dos_name = dos;
            facts.parent_ref = le64(v);
            facts.name_units = v[64];
            facts.name.assign(v + 66, v + 66 + 2 * std::size_t(v[64]));
        } else if (type == kTypeData && name_len == 0 && lowest_vcn == 0 && !facts.data_size) {
            const unsigned char* a = find(rec, kTypeData, id, &len);
            if (!a)
                continue;
            std::uint32_t vlen = 0;
            if (resident_value_of(a, len, &vlen))
                facts.data_size = vlen;
            else if (a[8] != 0 && len >= 0x38)
                facts.data_size = le64(a + 0x30);
        }
    }
    return facts;
}

ControlResult NtfsImage::data_size(const void* in, std::size_t in_len, void* out, std::size_t out_len) const
{
    if (in_len < 8)
        return {false, 0, win_error::INVALID_PARAMETER};
    if (out_len < 8)
        return {false, 0, win_error::INSUFFICIENT_BUFFER};
    const std::uint64_t number = le64(static_cast<const unsigned char*>(in)) & kListRefMask;
    std::vector<unsigned char> rec(record_size_);
    if (!read_record(number, rec.data()) || std::memcmp(rec.data(), "FILE", 4) != 0 || !(le16(rec.data() + 0x16) & 1)
        || le64(rec.data() + 0x20) != 0)
        return {false, 0, win_error::INVALID_PARAMETER};
    std::optional<std::uint64_t> size;
    each_attribute_of(rec.data(), record_size_, [&](const unsigned char* a, std::uint32_t len) {
        if (le32(a) != kTypeData || a[9] != 0)
            return true;
        std::uint32_t vlen = 0;
        if (resident_value_of(a, len, &vlen))
            size = vlen;
        else if (len >= 0x38 && le64(a + 0x10) == 0)
            size = le64(a + 0x30);
        return !size;
    });
    if (!size)
        size = extension_facts(number, rec.data()).data_size;
    put64(static_cast<unsigned char*>(out), size.value_or(0));
    return {true, 8, 0};
}

} // namespace brindle
