#pragma once
// Gathers the posting lists of the name index in memory: for each three-byte
// piece of a folded name, the rising rowids of the names holding it, delta-
// and varint-encoded. Every SEGMENT_ROWS names the lists gathered so far are
// handed to the sink as one segment and memory starts again.
#include <QtGlobal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

class NameGramPostings {
public:
    using Segment = std::vector<std::pair<quint32, std::string>>; // piece, encoded rowids
    using Sink = std::function<void(Segment&&)>;

    explicit NameGramPostings(Sink sink);

    // Rowids must rise between calls up to the next segment. `utf8` as stored.
    void add(qint64 rowid, const char* utf8, int bytes);
    // Hands over what is gathered as a segment (nothing when empty).
    void flush();

    static quint32 piece_at(const char* p)
    {
        return (quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint32(quint8(p[2]));
    }
    static std::vector<qint64> decode(const unsigned char* p, int n);
    // Keeps of the rising `rowids` those the encoded list holds, reading it
    // as it is stored.
    static void keep_held(std::vector<qint64>& rowids, const unsigned char* p, int n);

private:
    struct Slot {
        quint32 key = 0; // piece + 1; 0 is a free slot
        qint64 last = 0;
        std::string bytes;
    };
    Slot& slot_of(quint32 piece);
    void grow();

    Sink sink_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::string folded_;
    int rows_ = 0;
};

} // namespace brindle
