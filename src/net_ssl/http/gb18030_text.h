#pragma once
// GB18030 decoding that does not depend on how Qt was built (Qt's own
// codecs know only the Unicode forms and Latin-1 without ICU).
#include <QString>

#include <string>

namespace brindle {

class Gb18030Text {
public:
    // Decodes `bytes`; every byte sequence that is not GB18030 becomes one
    // U+FFFD per offending byte, a cut-off sequence at the end one U+FFFD.
    static QString decode_lossy(const std::string& bytes);
};

} // namespace brindle
