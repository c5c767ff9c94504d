#include "Calendar/search_support/mft_volume_iterator.h"

#include "Calendar/search_support/mft_record_reader.h"
#include "Calendar/search_support/ntfs_bytes.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/usn_journal.h"
#include "Calendar/search_support/volume_error.h"
#include "platform/volume_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brindle {

namespace mft_volume_iterator_detail {
namespace { // internal linkage: inlined where they are used

constexpr std::uint64_t kRefMask = 0xFFFFFFFFFFFFULL;
constexpr std::uint32_t kDirAttr = 0x10;
constexpr std::size_t kFirstBuffer = 1 << 20;
constexpr std::size_t kMaxBuffer = 64u << 20;

std::uint64_t record_of(std::uint64_t ref)
{
    return ref & kRefMask;
}

} // namespace
} // namespace mft_volume_iterator_detail

using namespace mft_volume_iterator_detail;

std::optional<std::uint64_t> _dir_record_number(const QString& path)
{
    const auto rec = VolumeIo::current().dir_record_number(path);
    if (!rec)
        return std::nullopt;
    return *rec & kRefMask;
}

// The volume's records from record number 0, one enumeration buffer at a
// time. Asked for folders, it lets the device skip the files where it can.
class MftVolumeIterator::RawStream {
public:
    RawStream(VolumeDevice& h, std::int64_t high_usn, bool tracing, bool* any, bool folders)
        : h_(h), buf_(kFirstBuffer), tracing_(tracing), any_(any),
          code_(folders ? FSCTL_ENUM_USN_FOLDERS : FSCTL_ENUM_USN_DATA)
    {
        std::memset(input_, 0, sizeof input_);
        std::memcpy(input_ + 16, &high_usn, 8);
        const std::uint16_t v2 = 2;
        std::memcpy(input_ + 24, &v2, 2);
        std::memcpy(input_ + 26, &v2, 2);
    }

    // The next record whose directory bit equals `dirs`; names of the
    // other kind are never decoded.
    std::optional<MftRawRecord> next(bool dirs)
    {
        while (!ended_) {
            if (off_ + 12 <= n_) {
                const NtfsBytes b(buf_.data(), n_);
                std::uint32_t len = 0;
                std::uint16_t major = 0;
                b.u32(off_, &len);
                b.u16(off_ + 4, &major);
                if (len >= 12 && len <= n_ - off_) {
                    const std::size_t rec = off_;
                    off_ += len;
                    std::uint16_t name_len = 0;
                    std::uint16_t name_off = 0;
                    if (major < 2 || len < 60 || !b.u16(rec + 56, &name_len) || !b.u16(rec + 58, &name_off)
                        || name_off > len || name_len > len - name_off)
                        continue;
                    *any_ = true;
                    MftRawRecord r;
                    b.u32(rec + 52, &r.fattr);
                    if (bool(r.fattr & kDirAttr) != dirs)
                        continue;
                    std::int64_t ts = 0;
                    b.u64(rec + 8, &r.file_ref);
                    b.u64(rec + 16, &r.parent_ref);
                    b.i64(rec + 32, &ts);
                    r.name = b.utf16(rec + name_off, name_len);
                    r.mtime = filetime_to_seconds(ts);
                    return r;
                }
                off_ = n_; // a bad length: the rest of this buffer is not read
            }
            if (!refill())
                ended_ = true;
        }
        buf_ = std::vector<unsigned char>(); // gives the buffer back; "= {}" would keep it
        return std::nullopt;
    }

private:
    bool refill()
    {
        if (next_ref_zero_)
            return false;
        while (true) {
            const ControlResult r = h_.control(code_, input_, sizeof input_, buf_.data(), buf_.size());
            if (!r.ok && r.error == win_error::INVALID_FUNCTION && code_ != FSCTL_ENUM_USN_DATA) {
                code_ = FSCTL_ENUM_USN_DATA;
                continue;
            }
            if (!r.ok && r.error == win_error::INSUFFICIENT_BUFFER && buf_.size() < kMaxBuffer) {
                buf_.assign(buf_.size() * 2, 0);
                if (tracing_) {
                    // The hand-asked trace, as in MftVolumeIterator::trace.
                    std::fprintf(stderr, "[mft] buf -> %zu KB\n", buf_.size() / 1024);
                    std::fflush(stderr);
                }
                continue;
            }
            if (!r.ok || r.returned <= 8)
                return false;
            n_ = std::min<std::size_t>(r.returned, buf_.size());
            off_ = 8;
            std::uint64_t next = 0;
            std::memcpy(&next, buf_.data(), 8);
            std::memcpy(input_, &next, 8);
            next_ref_zero_ = next == 0;
            return true;
        }
    }

    VolumeDevice& h_;
    std::vector<unsigned char> buf_;
    bool tracing_;
    bool* any_;
    std::uint32_t code_;
    unsigned char input_[32];
    std::size_t n_ = 0;
    std::size_t off_ = 0;
    bool ended_ = false;
    bool next_ref_zero_ = false;
};

MftVolumeIterator::MftVolumeIterator(QString drive, QStringList roots)
    : drive_(std::move(drive)), roots_(std::move(roots))
{
}

MftVolumeIterator::~MftVolumeIterator()
{
    close();
}

MftVolumeIterator::MftVolumeIterator(MftVolumeIterator&&) noexcept = default;

void MftVolumeIterator::close()
{
    raw_.reset();
    sizes_.reset();
    h_.reset();
}

void MftVolumeIterator::trace(const QString& line) const
{
    if (!tracing_)
        return;
    // A trace asked for by hand (BRINDLECAL_MFT_TRACE) for the terminal that
    // set it; failures themselves go to the program's log, not here.
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

QString MftVolumeIterator::roots_repr() const
{
    QStringList items;
    for (QString r : roots_)
        items.append(QLatin1Char('\'') + r.replace(QLatin1String("\\"), QLatin1String("\\\\")) + QLatin1Char('\''));
    return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
}

void MftVolumeIterator::set_up()
{
    h_ = _usn_open_volume(drive_);
    try {
        high_usn_ = _usn_query_journal(*h_).second;
    } catch (...) {
        close();
        throw;
    }
    sizes_ = std::make_unique<MftSizeReader>(*h_);
    const PathPolicy& policy = PathPolicy::current();
    policy_ = &policy;
    std::vector<std::uint64_t> order;
    QHash<std::uint64_t, std::pair<QString, QString>> root_recs;
    for (const QString& root : roots_) {
        const QString normal = policy.normalise(root);
        if (normal.isEmpty())
            continue;
        const std::optional<std::uint64_t> rec = [&]() -> std::optional<std::uint64_t> {
            try {
                return _dir_record_number(normal);
            } catch (...) {
                return std::nullopt; // a root that is gone or unreadable is not walked
            }
        }();
        if (!rec)
            continue;
        if (!root_recs.contains(*rec))
            order.push_back(*rec);
        root_recs.insert(*rec, {policy.case_fold(normal), normal});
    }
    for (std::uint64_t rec : order) {
        const int idx = int(roots_info_.size());
        roots_info_.push_back(root_recs.value(rec));
        root_idx_.insert(rec, idx);
        roots_lowest_ = std::min(roots_lowest_, rec);
        roots_highest_ = std::max(roots_highest_, rec);
        under_.insert(rec, {idx, roots_info_.back().second});
    }
    tracing_ = !qEnvironmentVariableIsEmpty("BRINDLECAL_MFT_TRACE");
}

std::optional<MftEntry> MftVolumeIterator::next()
{
    try {
        if (phase_ == Phase::NotStarted) {
            set_up();
            phase_ = Phase::Folders;
            raw_ = std::make_unique<RawStream>(*h_, high_usn_, tracing_, &any_rec_, true);
        }
        if (phase_ == Phase::Folders) {
            if (auto e = next_folder())
                return e;
            trace(QStringLiteral("[mft] 第一趟(目录)完成 yielded=%1 under=%2 deferred=%3/%4")
                      .arg(yielded_n_)
                      .arg(under_.size())
                      .arg(dir_deferred_.size())
                      .arg(dir_defset_.size()));
            dir_deferred_.clear();
            dir_defset_.clear();
            work_.clear();
            phase_ = Phase::Files;
            raw_ = std::make_unique<RawStream>(*h_, high_usn_, tracing_, &any_rec_, false);
        }
        if (phase_ == Phase::Files) {
            if (auto e = next_file())
                return e;
            finish();
        }
        return std::nullopt;
    } catch (...) {
        phase_ = Phase::Done;
        close();
        throw;
    }
}

std::optional<MftEntry> MftVolumeIterator::next_folder()
{
    if (release_children_of_) {
        auto it = dir_deferred_.find(*release_children_of_);
        if (it != dir_deferred_.end()) {
            for (MftRawRecord& waiting : it.value()) {
                dir_defset_.remove(record_of(waiting.file_ref));
                work_.push_back(std::move(waiting));
            }
            dir_deferred_.erase(it);
        }
        release_children_of_.reset();
    }
    while (true) {
        while (!work_.empty()) {
            MftRawRecord rec = std::move(work_.back());
            work_.pop_back();
            if (auto e = place_folder(rec))
                return e;
        }
        std::optional<MftRawRecord> rec = raw_->next(true);
        if (!rec)
            return std::nullopt;
        work_.push_back(std::move(*rec));
    }
}

std::optional<MftEntry> MftVolumeIterator::place_folder(const MftRawRecord& rec)
{
    const std::uint64_t rr = record_of(rec.file_ref);
    const std::uint64_t prr = record_of(rec.parent_ref);
    Placed placed;
    if (auto it = root_idx_.constFind(rr); it != root_idx_.cend()) {
        placed = {it.value(), roots_info_[std::size_t(it.value())].second};
    } else if (under_.contains(rr)) {
        return std::nullopt;
    } else if (auto p = under_.constFind(prr); p != under_.cend()) {
        placed = {p->root, policy_->join_dir_name(p->path, rec.name)};
    } else if (dir_defset_.contains(prr) || prr >= rr) {
        dir_deferred_[prr].push_back(rec);
        dir_defset_.insert(rr);
        return std::nullopt;
    } else {
        // The parent was listed already and lies outside every root.
        auto waiting = dir_deferred_.find(rr);
        if (waiting != dir_deferred_.end()) {
            for (const MftRawRecord& w : waiting.value())
                dir_defset_.remove(record_of(w.file_ref));
            dir_deferred_.erase(waiting);
        }
        return std::nullopt;
    }
    under_.insert(rr, placed);
    ++yielded_n_;
    release_children_of_ = rr;
    return MftEntry{roots_info_[std::size_t(placed.root)].first, placed.path, rec.name, 0, rec.mtime, true, rec.fattr};
}

std::optional<MftEntry> MftVolumeIterator::next_file()
{
    while (std::optional<MftRawRecord> rec = raw_->next(false)) {
        const std::uint64_t rr = record_of(rec->file_ref);
        Placed placed;
        // Roots are few; most files lie outside their span of record numbers.
        const bool may_be_root = rr >= roots_lowest_ && rr <= roots_highest_;
        if (auto it = may_be_root ? root_idx_.constFind(rr) : root_idx_.cend(); it != root_idx_.cend()) {
            placed = {it.value(), roots_info_[std::size_t(it.value())].second};
        } else if (auto p = under_.constFind(record_of(rec->parent_ref)); p != under_.cend()) {
            placed = {p->root, policy_->join_dir_name(p->path, rec->name)};
        } else {
            continue;
        }
        ++yielded_n_;
        return MftEntry{roots_info_[std::size_t(placed.root)].first,
                        std::move(placed.path),
                        std::move(rec->name),
                        sizes_->size_of(rec->file_ref),
                        rec->mtime,
                        false,
                        rec->fattr};
    }
    return std::nullopt;
}

void MftVolumeIterator::finish()
{
    phase_ = Phase::Done;
    if (!any_rec_)
        throw VolumeError("MFT enumeration returned no records");
    if (roots_info_.empty())
        throw VolumeError(
            ("MFT root anchoring failed: no root MFT record number resolved for " + roots_repr()).toStdString());
    if (yielded_n_ == 0)
        throw VolumeError(QStringLiteral("MFT enumeration yielded 0 entries under roots %1 (records parsed=True)")
                              .arg(roots_repr())
                              .toStdString());
    close();
}

} // namespace brindle
