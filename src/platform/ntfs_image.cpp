#include "platform/ntfs_image.h"

#include "platform/ntfs_le.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace ntfs_image_detail {
namespace { // internal linkage: inlined where they are used

using namespace ntfs_le;

constexpr std::uint64_t kRefMask = 0xFFFFFFFFFFFFULL;
constexpr std::uint64_t kSparse = ~0ULL;
constexpr std::uint64_t kFirstUserRecord = 16; // 0..15 are the volume's own files
constexpr std::uint64_t kWindowBytes = 4u << 20;
constexpr std::uint64_t kWindowAlign = 2u << 20; // a multiple of every page size
constexpr std::uint64_t kListBatch = 256;
constexpr std::uint64_t kPrefetchAhead = 6;
constexpr std::uint32_t kDirectoryAttr = 0x10;

bool is_pow2(std::uint64_t v)
{
    return v && !(v & (v - 1));
}

// What the enumeration reports of one file record.
struct RecordFacts {
    bool listed = false; // in use, a base record, with a name
    bool is_dir = false;
    std::uint16_t sequence = 0;
    std::uint64_t parent_ref = 0;
    const unsigned char* name = nullptr; // UTF-16LE inside the record
    std::uint8_t name_units = 0;
    std::uint64_t mtime_ft = 0;
    std::uint32_t attrs = 0;
    bool has_attr_list = false; // names may lie in extension records
};

RecordFacts read_facts(const unsigned char* rec, std::size_t size)
{
    RecordFacts f;
    if (size < 48 || std::memcmp(rec, "FILE", 4) != 0)
        return f;
    const std::uint16_t flags = le16(rec + 0x16);
    if (!(flags & 1) || le64(rec + 0x20) != 0)
        return f;
    f.is_dir = flags & 2;
    f.sequence = le16(rec + 0x10);
    const std::size_t limit = std::min<std::size_t>(size, le32(rec + 0x18));
    std::size_t pos = le16(rec + 0x14);
    bool have_name = false;
    bool have_dos = false;
    RecordFacts dos;
    while (pos + 8 <= limit) {
        const std::uint32_t type = le32(rec + pos);
        if (type == 0xFFFFFFFF)
            break;
        const std::uint32_t len = le32(rec + pos + 4);
        if (len < 24 || len > limit - pos)
            break;
        const bool resident = rec[pos + 8] == 0;
        if (type == 0x20)
            f.has_attr_list = true;
        if (resident && (type == 0x10 || type == 0x30)) {
            const std::uint32_t vlen = le32(rec + pos + 16);
            const std::uint16_t voff = le16(rec + pos + 20);
            if (voff <= len && vlen <= len - voff) {
                const unsigned char* v = rec + pos + voff;
                if (type == 0x10 && vlen >= 36) {
                    f.mtime_ft = le64(v + 8);
                    f.attrs = le32(v + 32);
                } else if (type == 0x30 && vlen >= 66 && 66u + 2u * v[64] <= vlen && !have_name) {
                    RecordFacts& into = v[65] == 2 ? dos : f;
                    into.parent_ref = le64(v);
                    into.name = v + 66;
                    into.name_units = v[64];
                    if (v[65] == 2)
                        have_dos = true;
                    else
                        have_name = true;
                }
            }
        }
        pos += len;
    }
    if (!have_name && have_dos) {
        f.parent_ref = dos.parent_ref;
        f.name = dos.name;
        f.name_units = dos.name_units;
        have_name = true;
    }
    f.listed = have_name;
    return f;
}

QString name_of(const RecordFacts& f)
{
    QString s(f.name_units, Qt::Uninitialized);
    for (int i = 0; i < f.name_units; ++i)
        s[i] = QChar(le16(f.name + 2 * i));
    return s;
}

// Asks for the first `bytes` of a record a few records ahead: the walk
// through the table then rarely waits on memory.
void prefetch_record(const unsigned char* rec, std::size_t bytes)
{
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(rec + at);
}

// Whether the update sequence of a record checks out, leaving it unchanged.
bool fixups_hold(const unsigned char* rec, std::size_t size)
{
    if (size < 512 || size % 512 != 0 || size > 65536)
        return false;
    const std::size_t usa_off = le16(rec + 4);
    const std::size_t usa_count = le16(rec + 6);
    if (usa_count != size / 512 + 1 || usa_off < 8 || usa_off % 2 != 0 || usa_off + 2 * usa_count > size)
        return false;
    for (std::size_t i = 1; i < usa_count; ++i)
        if (std::memcmp(rec + i * 512 - 2, rec + usa_off, 2) != 0)
            return false;
    return true;
}

// Whether a raw record may be listed, from header fields outside every
// sector tail (so unchanged by fix-ups): records that fail here are never
// copied nor fixed up.
bool may_be_listed(const unsigned char* raw, bool folders_only)
{
    if (std::memcmp(raw, "FILE", 4) != 0 || le64(raw + 0x20) != 0)
        return false;
    const std::uint16_t flags = le16(raw + 0x16);
    return (flags & 1) && (!folders_only || (flags & 2));
}

// The facts of a raw record, read from a copy in `scratch` with its fix-ups
// applied: a mismatch leaves it "BAAD", never listed.
RecordFacts facts_of(const unsigned char* raw, std::size_t size, unsigned char* scratch)
{
    if (!fixups_hold(raw, size))
        return {};
    // Used bytes that end before the first sector tail need no fix-up: read
    // them in place.
    if (le32(raw + 0x18) <= 510)
        return read_facts(raw, size);
    std::memcpy(scratch, raw, size);
    NtfsImage::apply_fixups(scratch, size);
    return read_facts(scratch, size);
}

} // namespace
} // namespace ntfs_image_detail

using namespace ntfs_image_detail;
using namespace ntfs_le;

std::unique_ptr<NtfsImage> NtfsImage::open(const QString& path, std::uint32_t* error)
{
    std::unique_ptr<NtfsImage> image(new NtfsImage);
    image->fd_ = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (image->fd_ < 0) {
        *error = (errno == EACCES || errno == EPERM) ? win_error::ACCESS_DENIED
            : errno == ENOENT                        ? win_error::FILE_NOT_FOUND
                                                     : win_error::GEN_FAILURE;
        return nullptr;
    }
    if (!image->load(error))
        return nullptr;
    return image;
}

NtfsImage::~NtfsImage()
{
    release_window();
    if (fd_ >= 0)
        ::close(fd_);
}

bool NtfsImage::read_at(std::uint64_t offset, void* out, std::size_t len) const
{
    if (offset > volume_bytes_ || len > volume_bytes_ - offset)
        return false;
    auto* p = static_cast<unsigned char*>(out);
    while (len > 0) {
        const ssize_t got = ::pread(fd_, p, len, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += std::uint64_t(got);
        len -= std::size_t(got);
    }
    return true;
}

bool NtfsImage::apply_fixups(unsigned char* rec, std::size_t size)
{
    if (!fixups_hold(rec, size)) {
        if (size >= 4)
            std::memcpy(rec, "BAAD", 4);
        return false;
    }
    const std::size_t usa_count = le16(rec + 6);
    const unsigned char* usa = rec + le16(rec + 4);
    // An array ending before the first sector tail is never overwritten
    // while it is read; one reaching into a tail it restores is copied out
    // first.
    if (usa + 2 * usa_count <= rec + 510) {
        for (std::size_t i = 1; i < usa_count; ++i)
            std::memcpy(rec + i * 512 - 2, usa + 2 * i, 2);
        return true;
    }
    unsigned char saved[2 * 128];
    std::memcpy(saved, usa + 2, 2 * (usa_count - 1));
    for (std::size_t i = 1; i < usa_count; ++i)
        std::memcpy(rec + i * 512 - 2, saved + 2 * (i - 1), 2);
    return true;
}

bool NtfsImage::decode_runs(const unsigned char* p, std::size_t n, std::uint64_t total_clusters,
                            std::vector<NtfsRun>* runs)
{
    runs->clear();
    std::size_t pos = 0;
    std::uint64_t vcn = 0;
    std::int64_t lcn = 0;
    while (pos < n && p[pos] != 0) {
        const unsigned len_size = p[pos] & 0xF;
        const unsigned off_size = p[pos] >> 4;
        if (len_size == 0 || len_size > 8 || off_size > 8 || 1 + len_size + off_size > n - pos)
            return false;
        std::uint64_t length = 0;
        for (unsigned i = 0; i < len_size; ++i)
            length |= std::uint64_t(p[pos + 1 + i]) << (8 * i);
        if (length == 0 || length > total_clusters)
            return false;
        NtfsRun run{vcn, kSparse, length};
        if (off_size > 0) {
            std::uint64_t raw = 0;
            for (unsigned i = 0; i < off_size; ++i)
                raw |= std::uint64_t(p[pos + 1 + len_size + i]) << (8 * i);
            if (off_size < 8 && (raw >> (8 * off_size - 1)) & 1)
                raw |= ~0ULL << (8 * off_size);
            std::int64_t next = 0;
            if (__builtin_add_overflow(lcn, std::int64_t(raw), &next) || next < 0
                || std::uint64_t(next) > total_clusters - length)
                return false;
            lcn = next;
            run.lcn = std::uint64_t(lcn);
        }
        if (__builtin_add_overflow(vcn, length, &vcn))
            return false;
        runs->push_back(run);
        pos += 1 + len_size + off_size;
    }
    std::vector<NtfsRun> placed;
    for (const NtfsRun& r : *runs)
        if (r.lcn != kSparse)
            placed.push_back(r);
    std::sort(placed.begin(), placed.end(), [](auto& a, auto& b) { return a.lcn < b.lcn; });
    for (std::size_t i = 1; i < placed.size(); ++i)
        if (placed[i].lcn < placed[i - 1].lcn + placed[i - 1].length)
            return false;
    return !runs->empty();
}

bool NtfsImage::load(std::uint32_t* error)
{
    struct stat st { };
    if (::fstat(fd_, &st) != 0) {
        *error = win_error::GEN_FAILURE;
        return false;
    }
    volume_bytes_ = std::uint64_t(st.st_size);
    if (S_ISBLK(st.st_mode)) {
        std::uint64_t bytes = 0;
        if (::ioctl(fd_, BLKGETSIZE64, &bytes) == 0)
            volume_bytes_ = bytes;
    }
    *error = win_error::UNRECOGNIZED_VOLUME;
    unsigned char boot[512];
    if (!read_at(0, boot, sizeof boot) || std::memcmp(boot + 3, "NTFS    ", 8) != 0)
        return false;
    const std::uint64_t bps = le16(boot + 0x0B);
    const unsigned spc_raw = boot[0x0D];
    const std::uint64_t spc = spc_raw <= 0x80 ? spc_raw : (256 - spc_raw <= 20 ? 1ULL << (256 - spc_raw) : 0);
    if (!is_pow2(bps) || bps < 256 || bps > 4096 || !is_pow2(spc))
        return false;
    cluster_size_ = bps * spc;
    if (cluster_size_ > (1u << 21))
        return false;
    const std::uint64_t sectors = le64(boot + 0x28);
    if (sectors > (volume_bytes_ / bps) + 1)
        return false;
    total_clusters_ = sectors * bps / cluster_size_;
    const std::int8_t cpr = std::int8_t(boot[0x40]);
    std::uint64_t rs = 0;
    if (cpr > 0)
        rs = std::uint64_t(cpr) * cluster_size_;
    else if (cpr <= -9 && cpr >= -16)
        rs = 1ULL << (-cpr);
    if (!is_pow2(rs) || rs < 512 || rs > 65536)
        return false;
    record_size_ = std::uint32_t(rs);
    serial_ = le64(boot + 0x48);
    const std::uint64_t mft_lcn = le64(boot + 0x30);
    if (mft_lcn >= total_clusters_)
        return false;
    std::vector<unsigned char> rec(record_size_);
    if (!read_at(mft_lcn * cluster_size_, rec.data(), rec.size()) || !apply_fixups(rec.data(), rec.size())
        || std::memcmp(rec.data(), "FILE", 4) != 0)
        return false;
    std::size_t pos = le16(rec.data() + 0x14);
    const std::size_t limit = std::min<std::size_t>(rec.size(), le32(rec.data() + 0x18));
    while (pos + 0x40 <= limit) {
        const unsigned char* a = rec.data() + pos;
        const std::uint32_t type = le32(a);
        const std::uint32_t len = le32(a + 4);
        if (type == 0xFFFFFFFF || len < 24 || len > limit - pos)
            break;
        if (type == 0x80 && a[8] != 0 && a[9] == 0 && le64(a + 0x10) == 0) {
            const std::uint16_t runs_off = le16(a + 0x20);
            if (runs_off >= len || !decode_runs(a + runs_off, len - runs_off, total_clusters_, &mft_runs_))
                return false;
            const std::uint64_t data_size = le64(a + 0x30);
            std::uint64_t mapped = 0;
            for (const NtfsRun& r : mft_runs_)
                mapped += r.length; // bounded by total_clusters_ each, no overflow for sane counts
            record_count_ = std::min(data_size, mapped * cluster_size_) / record_size_;
            scratch_.resize(record_size_);
            *error = 0;
            return record_count_ > 5;
        }
        pos += len;
    }
    return false;
}

bool NtfsImage::read_raw(std::uint64_t first, std::uint64_t count, unsigned char* out) const
{
    if (first >= record_count_ || count > record_count_ - first)
        return false;
    std::uint64_t offset = first * record_size_;
    std::uint64_t left = count * record_size_;
    unsigned char* p = out;
    for (const NtfsRun& r : mft_runs_) {
        const std::uint64_t run_start = r.vcn * cluster_size_;
        const std::uint64_t run_bytes = r.length * cluster_size_;
        if (left == 0)
            break;
        if (offset >= run_start + run_bytes)
            continue;
        const std::uint64_t inside = offset - run_start;
        const std::uint64_t take = std::min(left, run_bytes - inside);
        if (r.lcn == kSparse)
            std::memset(p, 0, take);
        else if (!read_at(r.lcn * cluster_size_ + inside, p, take))
            return false;
        p += take;
        offset += take;
        left -= take;
    }
    return left == 0;
}

// Where records `first`.. lie on disk when one allocated run holds them:
// `count` shrinks to the records wholly inside that run (0 when `first`
// straddles its end). False for a sparse or missing run.
bool NtfsImage::mapped_extent(std::uint64_t first, std::uint64_t* count, std::uint64_t* disk_offset) const
{
    std::uint64_t offset = 0;
    if (__builtin_mul_overflow(first, std::uint64_t(record_size_), &offset))
        return false;
    for (const NtfsRun& r : mft_runs_) {
        std::uint64_t run_start = 0;
        std::uint64_t run_bytes = 0;
        std::uint64_t run_disk = 0;
        if (__builtin_mul_overflow(r.vcn, cluster_size_, &run_start)
            || __builtin_mul_overflow(r.length, cluster_size_, &run_bytes))
            return false;
        if (offset < run_start || offset - run_start >= run_bytes)
            continue;
        if (r.lcn == kSparse || __builtin_mul_overflow(r.lcn, cluster_size_, &run_disk))
            return false;
        const std::uint64_t inside = offset - run_start;
        *count = std::min(*count, (run_bytes - inside) / record_size_);
        return !__builtin_add_overflow(run_disk, inside, disk_offset);
    }
    return false;
}

void NtfsImage::release_window() const
{
    if (window_map_)
        ::munmap(window_map_, window_map_len_);
    window_map_ = nullptr;
    window_map_len_ = 0;
    window_data_ = nullptr;
    window_first_ = 0;
    window_count_ = 0;
}

bool NtfsImage::load_window(std::uint64_t first, bool headers_only) const
{
    release_window();
    if (first >= record_count_)
        return false;
    std::uint64_t count = std::min(std::max<std::uint64_t>(kWindowBytes / record_size_, 1), record_count_ - first);
    std::uint64_t mapped = count;
    std::uint64_t disk = 0;
    // The mapping starts and ends on 2 MiB boundaries of the file where it
    // can: the page cache holds a volume read from disk in large folios,
    // which the kernel then maps whole, at a fraction of the cost of
    // mapping their pages one by one. It never reaches past the end of the
    // file: touching it there would fault.
    if (mapped_extent(first, &mapped, &disk) && mapped > 0 && disk < volume_bytes_) {
        const std::uint64_t base = disk - disk % kWindowAlign;
        const std::uint64_t end = std::min(base + kWindowBytes, volume_bytes_);
        mapped = std::min(mapped, (end - disk) / record_size_);
        if (mapped > 0) {
            const std::size_t len = std::size_t(end - base);
            // A pass reading whole records has every page faulted in up
            // front; one that looks at headers only lets first touches
            // map them, which skips populating's second walk of the pages.
            void* map =
                ::mmap(nullptr, len, PROT_READ, MAP_SHARED | (headers_only ? 0 : MAP_POPULATE), fd_, off_t(base));
            if (map != MAP_FAILED) {
                window_map_ = map;
                window_map_len_ = len;
                window_data_ = static_cast<const unsigned char*>(map) + (disk - base);
                window_first_ = first;
                window_count_ = mapped;
                return true;
            }
        }
    }
    window_copy_.resize(std::size_t(count) * record_size_);
    if (!read_raw(first, count, window_copy_.data()))
        return false;
    window_data_ = window_copy_.data();
    window_first_ = first;
    window_count_ = count;
    return true;
}

bool NtfsImage::read_record(std::uint64_t number, unsigned char* out) const
{
    if (number >= record_count_)
        return false;
    if (window_holds(number)) {
        // Reads follow what an enumeration listed: ask for the record one
        // listing batch on, so the next batch comes from memory while the
        // caller works through this one.
        if (window_holds(number + kListBatch))
            prefetch_record(window_record(number + kListBatch), record_size_);
        std::memcpy(out, window_record(number), record_size_);
    } else if (!read_raw(number, 1, out)) {
        return false;
    }
    if (std::memcmp(out, "FILE", 4) == 0)
        apply_fixups(out, record_size_);
    return true;
}

bool NtfsImage::name_from_extensions(std::uint64_t number, const unsigned char* raw, std::uint64_t* parent_ref,
                                     const unsigned char** name, std::uint8_t* units)
{
    std::memcpy(scratch_.data(), raw, record_size_);
    if (!apply_fixups(scratch_.data(), record_size_))
        return false;
    ExtensionFacts ext = extension_facts(number, scratch_.data());
    if (!ext.have_name)
        return false;
    ext_name_ = std::move(ext.name);
    *parent_ref = ext.parent_ref;
    *name = ext_name_.data();
    *units = std::uint8_t(ext.name_units);
    return true;
}

ControlResult NtfsImage::control(std::uint32_t code, const void* in, std::size_t in_len, void* out, std::size_t out_len)
{
    switch (code) {
    case FSCTL_ENUM_USN_DATA:
        return enumerate(in, in_len, out, out_len, false);
    case FSCTL_ENUM_USN_FOLDERS:
        return enumerate(in, in_len, out, out_len, true);
    case FSCTL_GET_NTFS_FILE_RECORD:
        return file_record(in, in_len, out, out_len);
    case FSCTL_QUERY_USN_JOURNAL:
        return query_journal(out, out_len);
    case FSCTL_GET_DATA_SIZE:
        return data_size(in, in_len, out, out_len);
    case FSCTL_READ_USN_JOURNAL:
        // Linux drivers keep no change journal.
        return {false, 0, win_error::JOURNAL_NOT_ACTIVE};
    default:
        return {false, 0, win_error::INVALID_FUNCTION};
    }
}

ControlResult NtfsImage::query_journal(void* out, std::size_t out_len) const
{
    if (out_len < 56)
        return {false, 0, win_error::INSUFFICIENT_BUFFER};
    auto* p = static_cast<unsigned char*>(out);
    std::memset(p, 0, std::min<std::size_t>(out_len, 64));
    put64(p, serial_);                    // UsnJournalID
    put64(p + 16, record_count_);         // NextUsn: a bound above every listed record
    put64(p + 32, 0x7FFFFFFFFFFFFFFFULL); // MaxUsn
    if (out_len >= 64) {
        put16(p + 56, 2);
        put16(p + 58, 2);
    }
    return {true, std::uint32_t(std::min<std::size_t>(out_len, 64)), 0};
}

ControlResult NtfsImage::enumerate(const void* in, std::size_t in_len, void* out, std::size_t out_len,
                                   bool folders_only)
{
    if (in_len < 24 || out_len < 8)
        return {false, 0, win_error::INVALID_PARAMETER};
    const std::uint64_t start = le64(static_cast<const unsigned char*>(in)) & kRefMask;
    auto* o = static_cast<unsigned char*>(out);
    std::size_t off = 8;
    std::uint64_t next = std::max(start, kFirstUserRecord);
    // A listing of every record stops after a short batch inside one window:
    // the caller's file-record reads for what it listed then copy from the
    // window while those records are still in the processor's cache.
    const std::uint64_t batch_end = folders_only ? record_count_ : next + kListBatch;
    bool full = false;
    while (next < record_count_ && !full && (folders_only || off == 8)) {
        if (!window_holds(next) && !load_window(next, folders_only))
            return {false, 0, win_error::GEN_FAILURE};
        const std::uint64_t end = window_first_ + window_count_;
        for (; next < end; ++next) {
            if (next >= batch_end && off > 8) {
                full = true;
                break;
            }
            if (end - next > kPrefetchAhead)
                prefetch_record(window_record(next + kPrefetchAhead), folders_only ? 64 : record_size_);
            const unsigned char* raw = window_record(next);
            if (!may_be_listed(raw, folders_only))
                continue;
            RecordFacts f = facts_of(raw, record_size_, scratch_.data());
            f.listed =
                f.listed || (f.has_attr_list && name_from_extensions(next, raw, &f.parent_ref, &f.name, &f.name_units));
            if (!f.listed)
                continue;
            const std::size_t len = (60 + 2 * std::size_t(f.name_units) + 7) & ~std::size_t(7);
            if (len > out_len - off) {
                if (off == 8)
                    return {false, 0, win_error::INSUFFICIENT_BUFFER};
                full = true;
                break;
            }
            unsigned char* r = o + off;
            // Zero the fixed part and the padding after the name; the name
            // fills the rest.
            std::memset(r, 0, 64);
            std::memset(r + len - 8, 0, 8);
            put32(r, std::uint32_t(len));
            put16(r + 4, 2);
            put64(r + 8, (std::uint64_t(f.sequence) << 48) | next);
            put64(r + 16, f.parent_ref);
            put64(r + 32, f.mtime_ft);
            // The directory bit comes from the record header alone.
            put32(r + 52, (f.attrs & 0xFFFF & ~kDirectoryAttr) | (f.is_dir ? kDirectoryAttr : 0));
            put16(r + 56, std::uint16_t(2 * f.name_units));
            put16(r + 58, 60);
            std::memcpy(r + 60, f.name, 2 * std::size_t(f.name_units));
            off += len;
        }
    }
    if (off == 8)
        return {false, 0, win_error::HANDLE_EOF};
    put64(o, next);
    return {true, std::uint32_t(off), 0};
}

ControlResult NtfsImage::file_record(const void* in, std::size_t in_len, void* out, std::size_t out_len)
{
    if (in_len < 8)
        return {false, 0, win_error::INVALID_PARAMETER};
    const std::uint64_t number = le64(static_cast<const unsigned char*>(in)) & kRefMask;
    if (number >= record_count_)
        return {false, 0, win_error::INVALID_PARAMETER};
    if (out_len < 12 + std::size_t(record_size_))
        return {false, 0, win_error::INSUFFICIENT_BUFFER};
    auto* o = static_cast<unsigned char*>(out);
    if (!read_record(number, o + 12))
        return {false, 0, win_error::GEN_FAILURE};
    put64(o, (std::uint64_t(le16(o + 12 + 0x10)) << 48) | number);
    put32(o + 8, record_size_);
    return {true, 12 + record_size_, 0};
}

std::optional<std::uint64_t> NtfsImage::lookup_folder(const QStringList& parts)
{
    if (parts.isEmpty())
        return 5; // the root folder's record
    if (!folders_loaded_) {
        for (std::uint64_t n = kFirstUserRecord; n < record_count_; ++n) {
            if (!window_holds(n) && !load_window(n, true))
                return std::nullopt;
            const unsigned char* raw = window_record(n);
            if (!may_be_listed(raw, true))
                continue;
            RecordFacts f = facts_of(raw, record_size_, scratch_.data());
            if (f.listed || (f.has_attr_list && name_from_extensions(n, raw, &f.parent_ref, &f.name, &f.name_units)))
                folder_by_name_.insert({f.parent_ref & kRefMask, name_of(f)}, n);
        }
        release_window();
        folders_loaded_ = true;
    }
    std::uint64_t current = 5;
    for (const QString& part : parts) {
        auto it = folder_by_name_.constFind({current, part});
        if (it == folder_by_name_.cend())
            return std::nullopt;
        current = it.value();
    }
    return current;
}

} // namespace brindle
