#include "Calendar/search_support/ntfs_bytes.h"

namespace brindle {

QString NtfsBytes::utf16(std::size_t off, std::size_t bytes) const
{
    const std::size_t units = bytes / 2;
    QString out;
    out.reserve(qsizetype(units));
    auto unit = [this, off](std::size_t i) {
        return char16_t(data_[off + 2 * i] | (data_[off + 2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1))) {
            out.append(QChar(u));
            out.append(QChar(unit(++i)));
        } else if (QChar::isSurrogate(u)) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(QChar(u));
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
