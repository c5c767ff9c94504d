#include "Calendar/search_support/ntfs_record_parser.h"

namespace brindle {

namespace ntfs_record_parser_detail {
namespace { // internal linkage: inlined where they are used

constexpr std::uint32_t kEnd = 0xFFFFFFFF;
constexpr std::uint32_t kAttrList = 0x20;
constexpr std::uint32_t kFileName = 0x30;
constexpr std::uint32_t kData = 0x80;

// Start of the first attribute, or no value when the record is not readable.
std::optional<std::size_t> first_attribute(const NtfsBytes& buf, std::size_t base, bool allow_baad)
{
    if (!buf.starts_with(base, "FILE") && !(allow_baad && buf.starts_with(base, "BAAD")))
        return std::nullopt;
    std::uint16_t first = 0;
    if (base > buf.size() || !buf.u16(base + 20, &first))
        return std::nullopt;
    return base + first;
}

template <typename T> T load_le(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

enum class ListScan { NotFound, Found, Failed };

// One attribute of the attribute-list walk at `pos` (its length read and
// inside the buffer): the unnamed $DATA's first segment when it is a
// resident, unnamed attribute list naming one.
ListScan scan_attr_list(const NtfsBytes& buf, std::size_t pos, std::uint32_t type, std::uint64_t* ref)
{
    std::uint8_t nonres = 1;
    std::uint8_t name_len = 1;
    if (type != kAttrList || !buf.u8(pos + 8, &nonres) || !buf.u8(pos + 9, &name_len) || nonres != 0 || name_len != 0)
        return ListScan::NotFound;
    std::uint32_t vlen = 0;
    std::uint16_t voff = 0;
    if (!buf.u32(pos + 16, &vlen) || !buf.u16(pos + 20, &voff))
        return ListScan::Failed;
    const std::size_t n = buf.size();
    std::size_t p = pos + voff;
    const std::size_t end = std::min<std::size_t>(n, p + std::size_t(vlen));
    while (p <= end && end - p >= 26) {
        std::uint32_t atype = 0;
        std::uint16_t elen = 0;
        std::uint8_t ename = 0;
        std::uint64_t lowest_vcn = 0;
        buf.u32(p, &atype);
        buf.u16(p + 4, &elen);
        if (elen < 26)
            break;
        buf.u8(p + 6, &ename);
        buf.u64(p + 8, &lowest_vcn);
        if (atype == kData && ename == 0 && lowest_vcn == 0) {
            buf.u64(p + 16, ref);
            return ListScan::Found;
        }
        p += elen;
    }
    return ListScan::NotFound;
}

} // namespace
} // namespace ntfs_record_parser_detail

using namespace ntfs_record_parser_detail;

std::uint64_t _mft_parse_filesize(const NtfsBytes& buf, std::size_t base)
{
    const auto start = first_attribute(buf, base, true);
    if (!start)
        return 0;
    const std::size_t n = buf.size();
    std::uint64_t fn_size = 0;
    std::size_t pos = *start;
    while (pos <= n && n - pos >= 4) {
        std::uint32_t type = 0;
        buf.u32(pos, &type);
        if (type == kEnd)
            break;
        std::uint32_t len = 0;
        if (!buf.u32(pos + 4, &len))
            return 0;
        if (len < 4)
            break;
        std::uint8_t nonres = 0;
        std::uint8_t name_len = 0;
        if (type == kData || type == kFileName) {
            if (!buf.u8(pos + 8, &nonres) || !buf.u8(pos + 9, &name_len))
                return 0;
        }
        if (type == kData && name_len == 0) {
            if (nonres != 0) {
                std::uint64_t v = 0;
                if (buf.fits(pos, 56) && buf.u64(pos + 48, &v) && v != 0)
                    return v;
            } else {
                std::uint32_t v = 0;
                if (buf.fits(pos, 20) && buf.u32(pos + 16, &v) && v != 0)
                    return v;
            }
        } else if (type == kFileName && fn_size == 0) {
            std::uint16_t voff = 0;
            if (!buf.u16(pos + 20, &voff))
                return 0;
            const std::size_t vstart = pos + voff;
            if (buf.fits(vstart, 56))
                buf.u64(vstart + 48, &fn_size);
        }
        if (len > n - pos)
            break;
        pos += len;
    }
    return fn_size;
}

FileNameMeta _parse_file_name_attr(const NtfsBytes& buf, std::size_t base)
{
    const auto start = first_attribute(buf, base, true);
    if (!start)
        return {};
    const std::size_t n = buf.size();
    std::optional<FileNameMeta> dos_hit;
    std::size_t pos = *start;
    while (pos <= n && n - pos >= 4) {
        std::uint32_t type = 0;
        buf.u32(pos, &type);
        if (type == kEnd)
            break;
        std::uint32_t len = 0;
        if (!buf.u32(pos + 4, &len))
            return {};
        if (len < 4)
            break;
        if (type == kFileName) {
            std::uint16_t voff = 0;
            std::uint8_t fnlen = 0;
            std::uint8_t space = 0;
            if (!buf.u16(pos + 20, &voff))
                return {};
            const std::size_t v = pos + voff;
            if (!buf.u8(v + 64, &fnlen) || !buf.u8(v + 65, &space))
                return {};
            if (buf.fits(v, 66 + 2 * std::size_t(fnlen))) {
                FileNameMeta meta;
                std::uint64_t parent = 0;
                std::int64_t ft = 0;
                buf.u64(v, &parent);
                buf.u64(v + 48, &meta.size);
                buf.i64(v + 16, &ft);
                meta.parent_ref = parent;
                meta.mtime = filetime_to_seconds(ft);
                meta.name = buf.utf16(v + 66, 2 * std::size_t(fnlen));
                if (space != 2)
                    return meta;
                if (!dos_hit)
                    dos_hit = meta;
            }
        }
        if (len > n - pos)
            break;
        pos += len;
    }
    return dos_hit.value_or(FileNameMeta{});
}

std::optional<std::uint64_t> _mft_attr_list_data_ref(const NtfsBytes& buf, std::size_t base)
{
    const auto start = first_attribute(buf, base, false);
    if (!start)
        return std::nullopt;
    const std::size_t n = buf.size();
    std::size_t pos = *start;
    while (pos <= n && n - pos >= 8) {
        std::uint32_t type = 0;
        std::uint32_t len = 0;
        buf.u32(pos, &type);
        if (type == kEnd)
            break;
        buf.u32(pos + 4, &len);
        if (len < 8 || len > n - pos)
            break;
        std::uint64_t ref = 0;
        switch (scan_attr_list(buf, pos, type, &ref)) {
        case ListScan::Found:
            return ref;
        case ListScan::Failed:
            return std::nullopt;
        case ListScan::NotFound:
            break;
        }
        pos += len;
    }
    return std::nullopt;
}

DataSizeScan _mft_scan_data_size(const NtfsBytes& buf, std::size_t base)
{
    // The size walk, with the attribute-list walk carried along while it
    // stands at the same attribute. Attribute headers that reach the end of
    // the buffer, where the two walks' bounds part, are left to them.
    const auto start = first_attribute(buf, base, true);
    if (!start)
        return {};
    const auto two_walks = [&] {
        const std::uint64_t size = _mft_parse_filesize(buf, base);
        return size != 0 ? DataSizeScan{size, std::nullopt} : DataSizeScan{0, _mft_attr_list_data_ref(buf, base)};
    };
    constexpr std::size_t kHeader = 24;
    const std::size_t n = buf.size();
    bool listing = buf.starts_with(base, "FILE");
    std::optional<std::uint64_t> data_ref;
    std::uint64_t fn_size = 0;
    std::size_t pos = *start;
    while (pos <= n && n - pos >= 4) {
        const unsigned char* h = buf.span(pos, kHeader);
        if (!h)
            return two_walks();
        const std::uint32_t type = load_le<std::uint32_t>(h);
        const std::uint32_t len = load_le<std::uint32_t>(h + 4);
        if (type == kEnd || len < 4)
            break;
        const bool inside = len <= n - pos;
        if (listing && (len < 8 || !inside)) {
            listing = false;
        } else if (listing && type == kAttrList) {
            std::uint64_t ref = 0;
            const ListScan found = scan_attr_list(buf, pos, type, &ref);
            if (found == ListScan::Found)
                data_ref = ref;
            listing = found == ListScan::NotFound;
        }
        if (type == kData && h[9] == 0) {
            std::uint64_t v = load_le<std::uint32_t>(h + 16);
            if (h[8] != 0) {
                const unsigned char* sized = buf.span(pos, 56);
                v = sized ? load_le<std::uint64_t>(sized + 48) : 0;
            }
            if (v != 0)
                return {v, std::nullopt};
        } else if (type == kFileName && fn_size == 0) {
            if (const unsigned char* value = buf.span(pos + load_le<std::uint16_t>(h + 20), 56))
                fn_size = load_le<std::uint64_t>(value + 48);
        }
        if (!inside)
            break;
        pos += len;
    }
    // Wherever the size walk stopped, a list walk still going would stop
    // there too without a find.
    if (fn_size != 0)
        return {fn_size, std::nullopt};
    return {0, data_ref};
}

} // namespace brindle
