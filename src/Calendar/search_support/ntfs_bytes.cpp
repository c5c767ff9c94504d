#include "Calendar/search_support/ntfs_bytes.h"

namespace brindle {

QString NtfsBytes::utf16(std::size_t off, std::size_t bytes) const
{
    const std::size_t units = bytes / 2;
    QString out(qsizetype(units), Qt::Uninitialized);
    QChar* dst = out.data();
    const unsigned char* src = data_ + off;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
        if (QChar::isSurrogate(u)) {
            const bool paired_high = QChar::isHighSurrogate(u) && i + 1 < units
                && QChar::isLowSurrogate(char16_t(src[2 * i + 2] | (src[2 * i + 3] << 8)));
            const bool paired_low = QChar::isLowSurrogate(u) && i > 0
                && QChar::isHighSurrogate(char16_t(src[2 * i - 2] | (src[2 * i - 1] << 8)));
            dst[i] = (paired_high || paired_low) ? QChar(u) : QChar(QChar::ReplacementCharacter);
        } else {
            dst[i] = QChar(u);
        }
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
