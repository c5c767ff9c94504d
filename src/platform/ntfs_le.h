#pragma once
// Little-endian fields of NTFS structures; the caller checks the bounds.
#include <cstdint>
#include <cstring>

namespace brindle::ntfs_le {

inline std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t le64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void put16(unsigned char* p, std::uint16_t v)
{
    std::memcpy(p, &v, 2);
}
inline void put32(unsigned char* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline void put64(unsigned char* p, std::uint64_t v)
{
    std::memcpy(p, &v, 8);
}

} // namespace brindle::ntfs_le
