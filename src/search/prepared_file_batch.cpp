#include "search/prepared_file_batch.h"

#include "Calendar/search_support/file_kinds.h"
#include "Calendar/search_support/size_time_text.h"

#include <QHash>
#include <QStringEncoder>
#include <algorithm>

namespace brindle {

void PreparedFileBatch::prepare(const std::vector<FileResultRow>& records)
{
    rows_.clear();
    folders_.clear();
    folder_of_record_.clear();
    folder_of_record_.reserve(records.size());
    // Rows come folder by folder from both enumerations, so a run of one
    // folder is found by comparing with the previous row; the hash only
    // orders folders that come back later.
    QHash<QString, int> folder_of;
    int last = -1;
    std::size_t utf8_room = 1;
    for (const FileResultRow& r : records) {
        if (last < 0 || folders_[std::size_t(last)].path != r.dirname) {
            auto it = folder_of.constFind(r.dirname);
            if (it == folder_of.cend()) {
                it = folder_of.insert(r.dirname, int(folders_.size()));
                folders_.push_back({r.dirname, 0, 0, 0, 0});
            }
            last = *it;
        }
        ++folders_[std::size_t(last)].count;
        folder_of_record_.push_back(last);
        utf8_room += std::size_t(r.name.size()) * 3;
    }
    std::size_t next_row = 0;
    for (Folder& f : folders_) {
        f.first = next_row;
        next_row += f.count;
    }
    if (!utf8_ || utf8_room > utf8_room_) {
        utf8_.reset(new char[utf8_room]);
        utf8_room_ = utf8_room;
    }
    // The names go in as UTF-8, the database's text encoding, from one buffer:
    // SQLite then neither converts nor allocates per name. A name holding a
    // surrogate (perhaps unpaired) keeps SQLite's own conversion.
    char* utf8_end = utf8_.get();
    QStringEncoder to_utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    rows_.resize(records.size());
    std::vector<std::size_t> filled(folders_.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FileResultRow& r = records[i];
        const std::size_t fi = std::size_t(folder_of_record_[i]);
        Folder& f = folders_[fi];
        const qint64 ms = qint64(_ms(r.mtime));
        FileRowFeed::Row row{0, nullptr, 0, &r.name, r.size, ms, _classify_kind(r.name, r.is_dir)};
        if (std::none_of(r.name.cbegin(), r.name.cend(), [](QChar c) { return c.isSurrogate(); })) {
            row.name_utf8 = utf8_end;
            utf8_end = to_utf8.appendToBuffer(utf8_end, r.name);
            row.name_utf8_bytes = int(utf8_end - row.name_utf8);
        }
        rows_[f.first + filled[fi]++] = row;
        f.mtime_ms += ms;
        f.size += r.size;
    }
}

void PreparedFileBatch::set_folder_id(std::size_t folder, qint64 id)
{
    const Folder& f = folders_[folder];
    for (std::size_t i = f.first; i < f.first + f.count; ++i)
        rows_[i].dir = id;
}

} // namespace brindle
