#include "Calendar/core/record_list_file.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_saves.h"

namespace brindle {

Json RecordListFile::load(std::optional<QByteArray>* bytes_read)
{
    JsonLoadResult loaded = load_json_ex(path_, Json::array(), max_bytes_, bytes_read);
    existed_ = loaded.status != JsonLoadStatus::Missing;
    JsonLoadStatus status = loaded.status;
    Json records = Json::array();
    if (loaded.value.is_array()) {
        for (Json& entry : loaded.value) {
            if (entry.is_object())
                records.push_back(std::move(entry));
            else
                status = JsonLoadStatus::Unreadable;
        }
    } else {
        status = JsonLoadStatus::Unreadable;
    }
    if (status == JsonLoadStatus::Unreadable && loaded.status == JsonLoadStatus::Ok)
        _log_note(QStringLiteral("%1: entries that are not records were left out").arg(path_));
    guard_.remember(path_, status);
    return records;
}

std::optional<QByteArray> RecordListFile::read_bytes() const
{
    bool ok = false;
    QByteArray bytes = read_file_bytes(path_, &ok, max_bytes_);
    if (!ok)
        return std::nullopt;
    return bytes;
}

void RecordListFile::save(const Json& records)
{
    // Refused before the unreadable copy is kept aside: nothing changes on disk.
    const QByteArray bytes = json_file_bytes(path_, records, max_bytes_);
    guard_.before_write(path_);
    save_data_in_line([&] { write_file_atomic(path_, bytes); });
}

} // namespace brindle
