#include "Calendar/search_support/ntfs_bytes.h"

namespace brindle {

QString NtfsBytes::utf16(std::size_t off, std::size_t bytes) const
{
    const std::size_t units = bytes / 2;
    QString out(qsizetype(units), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const unsigned char* src = data_ + off;
    // Names almost never hold surrogates: copy first, check pairs only then.
    bool surrogates = false;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
        dst[i] = u;
        surrogates |= (u & 0xF800) == 0xD800;
    }
    if (!surrogates)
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
