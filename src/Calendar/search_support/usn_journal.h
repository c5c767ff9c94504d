#pragma once
// The change-journal reader: open a volume, query its journal, read buffers
// of USN_RECORD_V2 records and walk them. Volume-level failures throw
// VolumeError with the Windows error code; the walk never reads past `n`.
// On Linux reads fail "not active" (1179): the monitor follows inotify.
#include "Calendar/search_support/volume_error.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brindle {

class VolumeDevice;

struct UsnRecord {
    std::uint64_t file_ref = 0;
    std::uint64_t parent_ref = 0;
    std::uint32_t reason = 0;
    std::uint32_t fattr = 0;
    QString name;
};

// The drive text of a volume: "C:" under the Windows form, the mount point otherwise.
QString _volume_drive_text(const QString& drive);

// Throws VolumeError "open volume %s failed: %d".
std::unique_ptr<VolumeDevice> _usn_open_volume(const QString& drive);
// (journal identity, next change number); throws "query USN journal failed: %d".
std::pair<std::uint64_t, std::int64_t> _usn_query_journal(VolumeDevice& h);
// (next change number, bytes returned); throws "read USN journal failed: %d".
std::pair<std::uint64_t, std::uint32_t> _usn_read_journal(VolumeDevice& h, std::uint64_t journal_id,
                                                          std::int64_t start_usn, std::vector<unsigned char>& buf);

// `_iter_usn_records`: walks one read buffer lazily. Records below version 2,
// shorter than the 60-byte fixed part or whose name runs past the record are
// skipped; a length below 12 or past `n` ends the walk.
class UsnRecordWalker {
public:
    UsnRecordWalker(const unsigned char* buf, std::size_t n) : buf_(buf), n_(n) { }
    std::optional<UsnRecord> next();

private:
    const unsigned char* buf_;
    std::size_t n_;
    std::size_t off_ = 8;
};

inline UsnRecordWalker _iter_usn_records(const std::vector<unsigned char>& buf, std::size_t n)
{
    return UsnRecordWalker(buf.data(), std::min(n, buf.size()));
}

} // namespace brindle
