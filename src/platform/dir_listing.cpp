#include "platform/dir_listing.h"

#include "platform/disk_fault_seam.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace dir_listing_detail {

DirEntry::Kind kind_of_mode(mode_t mode)
{
    if (S_ISDIR(mode))
        return DirEntry::Kind::Dir;
    if (S_ISREG(mode))
        return DirEntry::Kind::File;
    return DirEntry::Kind::Other;
}

// File names are UTF-8 on Linux (QFile::decodeName's own rule), decoded
// here without the locale converter's lookup per name.
QString dir_listing_decode(const QByteArray& raw)
{
    for (const char ch : raw)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return fs_decode(raw.constData(), std::size_t(raw.size())); // lossless for any bytes
    return QString::fromLatin1(raw);
}

// Whether the name's bytes alone give its place: valid UTF-8 of ASCII and
// of caseless CJK, kana and Hangul code points. For such names folding is
// ASCII lower-casing, and byte order is UTF-16 code-unit order (all code
// points lie in the BMP below the surrogates).
// `has_upper` tells whether folding changes the name at all.
bool byte_ordered_name(QByteArrayView raw, bool& has_upper)
{
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* end = p + raw.size();
    has_upper = false;
    while (p < end) {
        if (*p < 0x80) {
            has_upper = has_upper || (*p >= 'A' && *p <= 'Z');
            ++p;
            continue;
        }
        if (end - p < 3 || (p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
            return false;
        const unsigned cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        const bool caseless = (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF)
            || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3);
        if (!caseless)
            return false;
        p += 3;
    }
    return true;
}

unsigned char ascii_folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The name order on byte-ordered names: folded bytes, then exact bytes.
// Names whose folding changes nothing are their own keys.
bool byte_name_less(QByteArrayView a, bool a_upper, QByteArrayView b, bool b_upper)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = std::min(a.size(), b.size());
    if (a_upper || b_upper) {
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char fx = ascii_folded(x[i]);
            const unsigned char fy = ascii_folded(y[i]);
            if (fx != fy)
                return fx < fy;
        }
        if (a.size() != b.size())
            return a.size() < b.size();
    }
    const int c = std::memcmp(x, y, size_t(n));
    return c != 0 ? c < 0 : a.size() < b.size();
}

struct ByteKeyed {
    const QByteArray* raw;
    bool has_upper;
    size_t index;
};

void sort_by_name_bytes(std::vector<DirEntry>& entries, const std::vector<bool>& has_upper)
{
    std::vector<ByteKeyed> keyed;
    keyed.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keyed.push_back({&entries[i].raw_name, has_upper[i], i});
    std::sort(keyed.begin(), keyed.end(), [](const ByteKeyed& a, const ByteKeyed& b) {
        return byte_name_less(*a.raw, a.has_upper, *b.raw, b.has_upper);
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const ByteKeyed& k : keyed)
        sorted.push_back(std::move(entries[k.index]));
    entries.swap(sorted);
}

struct Keyed {
    QString key;
    DirEntry entry;
};

// Sorts by the case-folded UTF-16 names, ties in exact code-unit order.
void sort_by_folded_names(std::vector<DirEntry>& entries)
{
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (DirEntry& e : entries) {
        if (e.name.isNull())
            e.name = dir_listing_decode(e.raw_name);
        QString key = e.name.toCaseFolded();
        keyed.push_back({std::move(key), std::move(e)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int by_key = a.key.compare(b.key);
        return by_key != 0 ? by_key < 0 : a.entry.name.compare(b.entry.name) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].entry);
}

// Opens `dir` for reading through the fault seam; null with *err set when
// it cannot be listed.
DIR* open_listing(const QByteArray& dir, int* err)
{
    if (const int injected = disk_fault_hook_installed() ? disk_fault(DiskOp::List, QFile::decodeName(dir)) : 0) {
        if (err)
            *err = injected;
        return nullptr;
    }
    // A folder past PATH_MAX is reached a stretch at a time, as the search walk does.
    const int fd = open_dir_any_length(dir);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        if (err)
            *err = saved;
    }
    return d;
}

// Closes a listing read up to its end; false with *err set when reading
// stopped on an error (errno as readdir left it).
bool close_listing(DIR* d, int* err)
{
    const int read_err = errno;
    ::closedir(d);
    if (read_err != 0 && err)
        *err = read_err;
    return read_err == 0;
}

bool is_dot_entry(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

// Hands every entry of `dir` but "." and ".." to on_entry(fd, entry); false
// with *err set when the folder cannot be opened or read to its end.
template <class OnEntry> bool read_listing(const QByteArray& dir, int* err, OnEntry&& on_entry)
{
    DIR* d = open_listing(dir, err);
    if (!d)
        return false;
    const int fd = ::dirfd(d);
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!is_dot_entry(e->d_name))
            on_entry(fd, e);
        errno = 0;
    }
    return close_listing(d, err);
}

std::optional<std::vector<DirEntry>> read_in_name_order(const QByteArray& dir, int* err)
{
    std::vector<DirEntry> entries;
    std::vector<bool> has_upper;
    entries.reserve(64);
    bool byte_ordered = true;
    const bool read = read_listing(dir, err, [&](int fd, const dirent* e) {
        const char* n = e->d_name;
        DirEntry entry;
        entry.raw_name = QByteArray(n, qsizetype(std::strlen(n)));
        bool upper = false;
        byte_ordered = byte_ordered && byte_ordered_name(QByteArrayView(entry.raw_name), upper);
        has_upper.push_back(upper);
        if (e->d_type == DT_DIR) {
            entry.kind = DirEntry::Kind::Dir;
        } else if (e->d_type == DT_REG) {
            entry.kind = DirEntry::Kind::File;
        } else {
            struct stat st { };
            if (e->d_type == DT_LNK) {
                entry.is_link = true;
            } else if (e->d_type == DT_UNKNOWN && ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.is_link = S_ISLNK(st.st_mode);
            }
            if (::fstatat(fd, n, &st, 0) == 0)
                entry.kind = kind_of_mode(st.st_mode);
        }
        entries.push_back(std::move(entry));
    });
    if (!read)
        return std::nullopt;
    if (byte_ordered) {
        sort_by_name_bytes(entries, has_upper);
        for (DirEntry& e : entries)
            e.name = dir_listing_decode(e.raw_name);
    } else {
        sort_by_folded_names(entries);
    }
    return entries;
}

// One name of a raw listing: a slice of the listing's name buffer, and its
// first eight folded bytes as a big-endian number (zeros past its end),
// which orders most pairs of names without looking at their bytes.
struct RawName {
    size_t at, size;
    DirEntry::Kind kind;
    bool maybe_link;
    bool has_upper;
    std::uint64_t folded_head;
};

std::uint64_t folded_head_of(const char* name, size_t size)
{
    std::uint64_t head = 0;
    const size_t n = std::min<size_t>(size, 8);
    for (size_t i = 0; i < n; ++i)
        head = head << 8 | ascii_folded(static_cast<unsigned char>(name[i]));
    return n == 8 ? head : head << (8 * (8 - n));
}

// byte_name_less on raw names: names hold no zero byte, so equal heads
// mean the first eight folded bytes are equal, or both names are these
// same shorter folded bytes.
bool raw_name_less(const RawName& a, const RawName& b, const std::string& names)
{
    if (a.folded_head != b.folded_head)
        return a.folded_head < b.folded_head;
    return byte_name_less(QByteArrayView(names.data() + a.at, qsizetype(a.size)), a.has_upper,
                          QByteArrayView(names.data() + b.at, qsizetype(b.size)), b.has_upper);
}

DirEntry::Kind kind_at(int fd, const dirent* e)
{
    if (e->d_type == DT_DIR)
        return DirEntry::Kind::Dir;
    if (e->d_type == DT_REG)
        return DirEntry::Kind::File;
    struct stat st { };
    return ::fstatat(fd, e->d_name, &st, 0) == 0 ? kind_of_mode(st.st_mode) : DirEntry::Kind::Other;
}

} // namespace dir_listing_detail

bool for_each_in_name_order(const QByteArray& dir, const std::function<bool(const ListedName&)>& visit, int* err)
{
    using namespace dir_listing_detail;
    std::string names;
    std::vector<RawName> raw;
    raw.reserve(64);
    bool byte_ordered = true;
    const bool read = read_listing(dir, err, [&](int fd, const dirent* e) {
        const char* n = e->d_name;
        const size_t size = std::strlen(n);
        RawName entry{names.size(),           size, kind_at(fd, e), e->d_type != DT_DIR && e->d_type != DT_REG, false,
                      folded_head_of(n, size)};
        names.append(n, size);
        byte_ordered = byte_ordered && byte_ordered_name(QByteArrayView(n, qsizetype(size)), entry.has_upper);
        raw.push_back(entry);
    });
    if (!read)
        return false;
    auto view = [&names](const RawName& r) { return QByteArrayView(names.data() + r.at, qsizetype(r.size)); };
    if (byte_ordered) {
        std::sort(raw.begin(), raw.end(),
                  [&names](const RawName& a, const RawName& b) { return raw_name_less(a, b, names); });
        // Byte-ordered names are valid UTF-8 by their test.
        for (const RawName& r : raw)
            if (!visit(ListedName{view(r), r.kind, r.maybe_link, true}))
                break;
        return true;
    }
    std::vector<DirEntry> entries;
    entries.reserve(raw.size());
    for (const RawName& r : raw) {
        DirEntry entry;
        entry.raw_name = view(r).toByteArray();
        entry.kind = r.kind;
        entry.is_link = r.maybe_link;
        entries.push_back(std::move(entry));
    }
    sort_by_folded_names(entries);
    for (const DirEntry& e : entries)
        if (!visit(ListedName{e.raw_name, e.kind, e.is_link, false}))
            break;
    return true;
}

std::optional<std::vector<DirEntry>> list_dir_in_name_order(const QString& dir, int* err)
{
    return list_dir_in_name_order(fs_encode(dir), err);
}

std::optional<std::vector<DirEntry>> list_dir_in_name_order(const QByteArray& dir, int* err)
{
    return dir_listing_detail::read_in_name_order(dir, err);
}

} // namespace brindle
