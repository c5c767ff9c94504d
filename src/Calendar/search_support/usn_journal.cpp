#include "Calendar/search_support/usn_journal.h"

#include "Calendar/search_support/ntfs_bytes.h"
#include "Calendar/search_support/path_policy.h"
#include "platform/volume_io.h"

#include <cstring>

namespace brindle {

QString _volume_drive_text(const QString& drive)
{
    const PathPolicy& policy = PathPolicy::current();
    if (policy.is_windows())
        return drive.left(1).toUpper() + QLatin1Char(':');
    const QString normal = policy.normalise(drive);
    return normal.isEmpty() ? drive : normal;
}

std::unique_ptr<VolumeDevice> _usn_open_volume(const QString& drive)
{
    const QString text = _volume_drive_text(drive);
    std::uint32_t error = 0;
    auto h = VolumeIo::current().open_volume(text, &error);
    if (!h)
        throw VolumeError(QStringLiteral("open volume %1 failed: %2").arg(text).arg(error).toStdString(), error);
    return h;
}

std::pair<std::uint64_t, std::int64_t> _usn_query_journal(VolumeDevice& h)
{
    unsigned char data[64] = {};
    const ControlResult r = h.control(FSCTL_QUERY_USN_JOURNAL, nullptr, 0, data, sizeof data);
    if (!r.ok)
        throw VolumeError("query USN journal failed: " + std::to_string(r.error), r.error);
    std::uint64_t id = 0;
    std::int64_t next = 0;
    std::memcpy(&id, data, 8);
    std::memcpy(&next, data + 16, 8);
    return {id, next};
}

std::pair<std::uint64_t, std::uint32_t> _usn_read_journal(VolumeDevice& h, std::uint64_t journal_id,
                                                          std::int64_t start_usn, std::vector<unsigned char>& buf)
{
    unsigned char request[40] = {};
    const std::uint32_t mask = 0xFFFFFFFF;
    std::memcpy(request, &start_usn, 8);
    std::memcpy(request + 8, &mask, 4);
    std::memcpy(request + 32, &journal_id, 8);
    const ControlResult r = h.control(FSCTL_READ_USN_JOURNAL, request, sizeof request, buf.data(), buf.size());
    if (!r.ok)
        throw VolumeError("read USN journal failed: " + std::to_string(r.error), r.error);
    std::uint64_t next = 0;
    if (buf.size() >= 8)
        std::memcpy(&next, buf.data(), 8);
    return {next, std::uint32_t(std::min<std::size_t>(r.returned, buf.size()))};
}

std::optional<UsnRecord> UsnRecordWalker::next()
{
    const NtfsBytes b(buf_, n_);
    while (off_ <= n_ && n_ - off_ >= 12) {
        std::uint32_t len = 0;
        std::uint16_t major = 0;
        b.u32(off_, &len);
        b.u16(off_ + 4, &major);
        if (len < 12 || len > n_ - off_) {
            off_ = n_;
            return std::nullopt;
        }
        const std::size_t rec = off_;
        off_ += len;
        std::uint16_t name_len = 0;
        std::uint16_t name_off = 0;
        if (major < 2 || len < 60)
            continue;
        b.u16(rec + 56, &name_len);
        b.u16(rec + 58, &name_off);
        if (name_off > len || name_len > len - name_off)
            continue;
        UsnRecord r;
        b.u64(rec + 8, &r.file_ref);
        b.u64(rec + 16, &r.parent_ref);
        b.u32(rec + 40, &r.reason);
        b.u32(rec + 52, &r.fattr);
        r.name = b.utf16(rec + name_off, name_len);
        return r;
    }
    return std::nullopt;
}

} // namespace brindle
