#include "net_ssl/http/gb18030_text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace brindle {

QString Gb18030Text::decode_lossy(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("GB18030 decoder unavailable");

    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::vector<char> out(8192);
    char* in_ptr = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    while (in_left > 0) {
        char* out_ptr = out.data();
        size_t out_left = out.size();
        const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        const int err = errno;
        text.append(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>((out.size() - out_left) / 2));
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG)
            continue;
        text.append(QChar(QChar::ReplacementCharacter));
        if (err == EINVAL)
            break; // the input ends inside a sequence
        ++in_ptr;  // EILSEQ: skip the offending byte and go on
        --in_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return text;
}

} // namespace brindle
