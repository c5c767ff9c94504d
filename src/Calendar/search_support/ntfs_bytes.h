#pragma once
// Bounds-checked little-endian reads of on-disk NTFS bytes. Every offset is
// checked against the buffer length with overflow-safe arithmetic.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brindle {

class NtfsBytes {
public:
    NtfsBytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) { }

    std::size_t size() const { return size_; }
    // Whether `len` bytes at `off` lie inside the buffer.
    bool fits(std::size_t off, std::size_t len) const { return off <= size_ && len <= size_ - off; }

    bool u8(std::size_t off, std::uint8_t* v) const { return read(off, v); }
    bool u16(std::size_t off, std::uint16_t* v) const { return read(off, v); }
    bool u32(std::size_t off, std::uint32_t* v) const { return read(off, v); }
    bool u64(std::size_t off, std::uint64_t* v) const { return read(off, v); }
    bool i64(std::size_t off, std::int64_t* v) const { return read(off, v); }
    bool starts_with(std::size_t off, const char* sig) const
    {
        return fits(off, 4) && std::memcmp(data_ + off, sig, 4) == 0;
    }
    // The `len` bytes at `off` for several reads under one check; null
    // when they do not lie inside the buffer.
    const unsigned char* span(std::size_t off, std::size_t len) const { return fits(off, len) ? data_ + off : nullptr; }
    // UTF-16LE text; unpaired surrogates become U+FFFD. The caller checked `fits`.
    QString utf16(std::size_t off, std::size_t bytes) const;

private:
    // A copy of a size known at compile time: a plain load, no library call.
    template <typename T> bool read(std::size_t off, T* v) const
    {
        if (!fits(off, sizeof(T)))
            return false;
        std::memcpy(v, data_ + off, sizeof(T));
        return true;
    }

    const unsigned char* data_;
    std::size_t size_;
};

// Windows file time (100 ns since 1601) to seconds since 1970; 0 stays 0.0.
double filetime_to_seconds(std::int64_t ft);

} // namespace brindle
