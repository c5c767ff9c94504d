#include "Calendar/search_support/ntfs_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindle {

namespace ntfs_bytes_detail {
namespace {

// Copies UTF-16LE units (a little-endian host, as every read here assumes)
// and tells whether any lies in D800..DFFF: eight units a step where the
// processor has SSE2, four a step in a 64-bit word, where a lane of `x` is
// zero exactly at a surrogate.
bool copy_units_seeing_surrogates(char16_t* dst, const unsigned char* src, std::size_t count)
{
    std::size_t i = 0;
    bool seen = false;
#if defined(__SSE2__)
    const __m128i top5 = _mm_set1_epi16(std::int16_t(0xF800));
    const __m128i surrogate = _mm_set1_epi16(std::int16_t(0xD800));
    int hits = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        hits |= _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, top5), surrogate));
    }
    seen = hits != 0;
#endif
    constexpr std::uint64_t kTop5 = 0xF800F800F800F800ULL;
    constexpr std::uint64_t kSurrogate = 0xD800D800D800D800ULL;
    constexpr std::uint64_t kLow = 0x0001000100010001ULL;
    constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
    for (; i + 4 <= count; i += 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, src + 2 * i, 8);
        std::memcpy(dst + i, &word, 8);
        const std::uint64_t x = (word & kTop5) ^ kSurrogate;
        seen |= ((x - kLow) & ~x & kHigh) != 0;
    }
    for (; i < count; ++i) {
        const char16_t u = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
        dst[i] = u;
        seen |= (u & 0xF800) == 0xD800;
    }
    return seen;
}

} // namespace
} // namespace ntfs_bytes_detail

QString NtfsBytes::utf16(std::size_t off, std::size_t bytes) const
{
    const std::size_t units = bytes / 2;
    QString out(qsizetype(units), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const unsigned char* src = data_ + off;
    // Names almost never hold surrogates: copy first, check pairs only then.
    if (!ntfs_bytes_detail::copy_units_seeing_surrogates(dst, src, units))
        return out;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
        if (!QChar::isSurrogate(u))
            continue;
        const bool paired_high = QChar::isHighSurrogate(u) && i + 1 < units
            && QChar::isLowSurrogate(char16_t(src[2 * i + 2] | (src[2 * i + 3] << 8)));
        const bool paired_low = QChar::isLowSurrogate(u) && i > 0
            && QChar::isHighSurrogate(char16_t(src[2 * i - 2] | (src[2 * i - 1] << 8)));
        if (!paired_high && !paired_low)
            dst[i] = QChar::ReplacementCharacter;
    }
    return out;
}

double filetime_to_seconds(std::int64_t ft)
{
    if (ft == 0)
        return 0.0;
    std::int64_t since_1970 = 0;
    if (__builtin_sub_overflow(ft, 116444736000000000LL, &since_1970))
        return (double(ft) - 116444736000000000.0) / 10000000.0;
    return double(since_1970) / 10000000.0;
}

} // namespace brindle
