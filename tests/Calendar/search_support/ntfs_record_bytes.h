#pragma once
// Builds NTFS file-record replies and USN record buffers byte by byte for
// the reader tests.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brindle::test {

inline void put_le(QByteArray& b, int off, std::uint64_t v, int width)
{
    if (b.size() < off + width)
        b.resize(off + width, '\0');
    for (int i = 0; i < width; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}

// A file-record reply: 12-byte header then the record at offset 12.
class RecordBytes {
public:
    explicit RecordBytes(const char* sig = "FILE")
    {
        rec_.fill('\0', 56);
        std::memcpy(rec_.data(), sig, 4);
        put_le(rec_, 20, 56, 2); // first attribute
    }

    RecordBytes& file_name(std::uint64_t parent, const QString& name, int ns, std::uint64_t size, std::int64_t ft)
    {
        QByteArray v(66 + 2 * name.size(), '\0');
        put_le(v, 0, parent, 8);
        put_le(v, 16, std::uint64_t(ft), 8);
        put_le(v, 48, size, 8);
        v[64] = char(name.size());
        v[65] = char(ns);
        for (int i = 0; i < name.size(); ++i)
            put_le(v, 66 + 2 * i, name[i].unicode(), 2);
        return resident(0x30, v);
    }
    RecordBytes& resident(std::uint32_t type, const QByteArray& value, int name_len = 0)
    {
        QByteArray a(24, '\0');
        put_le(a, 0, type, 4);
        a[9] = char(name_len);
        put_le(a, 16, std::uint64_t(value.size()), 4);
        put_le(a, 20, 24, 2);
        a += value;
        while (a.size() % 8)
            a += '\0';
        put_le(a, 4, std::uint64_t(a.size()), 4);
        rec_ += a;
        return *this;
    }
    RecordBytes& data_resident(int len, int name_len = 0) { return resident(0x80, QByteArray(len, 'x'), name_len); }
    RecordBytes& data_nonresident(std::uint64_t size, int name_len = 0)
    {
        QByteArray a(72, '\0');
        put_le(a, 0, 0x80, 4);
        put_le(a, 4, 72, 4);
        a[8] = 1;
        a[9] = char(name_len);
        put_le(a, 48, size, 8);
        rec_ += a;
        return *this;
    }
    struct ListEntry {
        std::uint32_t type;
        int name_len;
        std::uint64_t lowest_vcn;
        std::uint64_t ref;
        int length = 32;
    };
    RecordBytes& attr_list(const std::vector<ListEntry>& entries)
    {
        QByteArray v;
        for (const ListEntry& e : entries) {
            QByteArray item(e.length, '\0');
            put_le(item, 0, e.type, 4);
            put_le(item, 4, std::uint64_t(e.length), 2);
            item[6] = char(e.name_len);
            put_le(item, 8, e.lowest_vcn, 8);
            put_le(item, 16, e.ref, 8);
            v += item.left(std::max(e.length, 26));
        }
        return resident(0x20, v);
    }
    RecordBytes& raw_attr_header(std::uint32_t type, std::uint32_t len)
    {
        QByteArray a(8, '\0');
        put_le(a, 0, type, 4);
        put_le(a, 4, len, 4);
        rec_ += a;
        return *this;
    }
    RecordBytes& end()
    {
        QByteArray a(8, '\0');
        put_le(a, 0, 0xFFFFFFFF, 4);
        rec_ += a;
        return *this;
    }
    // The control call's reply: header + record, padded to `total` bytes.
    QByteArray reply(int total = 4112) const
    {
        QByteArray out(12, '\0');
        out += rec_;
        if (out.size() < total)
            out.append(QByteArray(total - out.size(), '\0'));
        return out;
    }

private:
    QByteArray rec_;
};

// One USN_RECORD_V2 (8-byte aligned).
inline QByteArray usn_record_v2(std::uint64_t file_ref, std::uint64_t parent_ref, std::uint32_t reason,
                                std::uint32_t fattr, const QString& name, int major = 2, std::int64_t ts = 0)
{
    const int len = (60 + 2 * int(name.size()) + 7) & ~7;
    QByteArray r(len, '\0');
    put_le(r, 0, std::uint64_t(len), 4);
    put_le(r, 4, std::uint64_t(major), 2);
    put_le(r, 8, file_ref, 8);
    put_le(r, 16, parent_ref, 8);
    put_le(r, 32, std::uint64_t(ts), 8);
    put_le(r, 40, reason, 4);
    put_le(r, 52, fattr, 4);
    put_le(r, 56, std::uint64_t(2 * name.size()), 2);
    put_le(r, 58, 60, 2);
    for (int i = 0; i < name.size(); ++i)
        put_le(r, 60 + 2 * i, name[i].unicode(), 2);
    return r;
}

} // namespace brindle::test
