#include "search/name_gram_postings.h"

#include "search/name_gram_index.h"

namespace brindle {

namespace name_gram_postings_detail {

void put_varint(std::string& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char(quint8(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(quint8(v)));
}

std::size_t slot_hash(quint32 key, std::size_t mask)
{
    return std::size_t((key * 0x9E3779B1u) ^ (key >> 15)) & mask;
}

constexpr std::size_t kFirstSlots = 1 << 14;

// Calls `take` with each rowid of an encoded list, rising, until it says stop.
template <typename F> void for_each_rowid(const unsigned char* p, int n, F&& take)
{
    qint64 last = 0;
    quint64 v = 0;
    int shift = 0;
    for (int i = 0; i < n; ++i) {
        v |= quint64(p[i] & 0x7f) << shift;
        if (p[i] & 0x80) {
            shift += 7;
            if (shift > 63)
                break;
            continue;
        }
        last += qint64(v);
        if (!take(last))
            return;
        v = 0;
        shift = 0;
    }
}

} // namespace name_gram_postings_detail

using namespace name_gram_postings_detail;

NameGramPostings::NameGramPostings(Sink sink) : sink_(std::move(sink)), slots_(kFirstSlots) { }

// Open addressing: this runs once per piece of every indexed name.
NameGramPostings::Slot& NameGramPostings::slot_of(quint32 piece)
{
    const quint32 key = piece + 1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_hash(key, mask);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == key)
            return s;
        if (s.key == 0) {
            if ((used_ + 1) * 2 > slots_.size()) {
                grow();
                return slot_of(piece);
            }
            s.key = key;
            ++used_;
            return s;
        }
    }
}

void NameGramPostings::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
        if (s.key == 0)
            continue;
        std::size_t i = slot_hash(s.key, mask);
        while (slots_[i].key != 0)
            i = (i + 1) & mask;
        slots_[i] = std::move(s);
    }
}

void NameGramPostings::add(qint64 rowid, const char* utf8, int bytes)
{
    folded_.assign(utf8, std::size_t(bytes));
    for (char& c : folded_)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const char* p = folded_.data();
    for (std::size_t i = 0; i + 3 <= folded_.size(); ++i) {
        Slot& s = slot_of(piece_at(p + i));
        if (s.last == rowid)
            continue; // a piece found twice in one name
        put_varint(s.bytes, quint64(rowid - s.last));
        s.last = rowid;
    }
    if (++rows_ >= NameGramIndex::SEGMENT_ROWS)
        flush();
}

void NameGramPostings::flush()
{
    Segment segment;
    segment.reserve(used_);
    for (Slot& s : slots_)
        if (s.key != 0)
            segment.emplace_back(s.key - 1, std::move(s.bytes));
    slots_.assign(kFirstSlots, Slot{});
    used_ = 0;
    rows_ = 0;
    if (!segment.empty())
        sink_(std::move(segment));
}

std::vector<qint64> NameGramPostings::decode(const unsigned char* p, int n)
{
    std::vector<qint64> out;
    for_each_rowid(p, n, [&](qint64 rowid) {
        out.push_back(rowid);
        return true;
    });
    return out;
}

void NameGramPostings::keep_held(std::vector<qint64>& rowids, const unsigned char* p, int n)
{
    std::size_t at = 0;
    std::size_t kept = 0;
    for_each_rowid(p, n, [&](qint64 rowid) {
        while (at < rowids.size() && rowids[at] < rowid)
            ++at;
        if (at == rowids.size())
            return false;
        if (rowids[at] == rowid)
            rowids[kept++] = rowids[at++];
        return true;
    });
    rowids.resize(kept);
}

} // namespace brindle
