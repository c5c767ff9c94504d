#pragma once
// A batch of file rows made ready for the files table without touching the
// database: rows grouped by folder (folders in order of first appearance,
// rows in their order within a folder), kinds and mtimes worked out, names
// as UTF-8 in one buffer, each folder's sums. Only the folder ids are left
// for the writer, so a thread other than the writer's can do the rest.
#include "search/file_index_types.h"
#include "search/file_row_feed.h"

#include <memory>
#include <vector>

namespace brindle {

class PreparedFileBatch {
public:
    struct Folder {
        QString path;
        std::size_t first = 0; // its first row in rows()
        std::size_t count = 0;
        __int128 mtime_ms = 0; // wide enough not to wrap before the totals check
        __int128 size = 0;
    };

    // The rows keep pointers to the names in `records`, which must stay in
    // place and unchanged until the batch is written. Buffers are reused.
    void prepare(const std::vector<FileResultRow>& records);
    const std::vector<Folder>& folders() const { return folders_; }
    // The rows to insert; their folder ids are 0 until set.
    const std::vector<FileRowFeed::Row>& rows() const { return rows_; }
    void set_folder_id(std::size_t folder, qint64 id);

private:
    std::vector<FileRowFeed::Row> rows_;
    std::vector<Folder> folders_;
    std::vector<int> folder_of_record_;
    std::unique_ptr<char[]> utf8_;
    std::size_t utf8_room_ = 0;
};

} // namespace brindle
