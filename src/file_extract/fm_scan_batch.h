#pragma once
// One batch of scanned rows on its way into fm_scan.db: the rows' three
// texts are slices of one text buffer, so recording a row allocates nothing
// once the buffers have grown to a batch's size.
#include <QtGlobal>

#include <string>
#include <vector>

namespace brindle {

struct FmScanBatch {
    struct Slice {
        qsizetype at = 0, size = 0;
    };
    struct Row {
        Slice path, name, folder;
        int is_file = 0;
    };

    std::vector<Row> rows;
    std::string text; // the texts of `rows`, back to back

    bool empty() const { return rows.empty(); }
    qsizetype size() const { return qsizetype(rows.size()); }
    const char* at(const Slice& slice) const { return text.data() + slice.at; }

    Slice append_text(const char* data, qsizetype size);

    // Keeps the capacity of both buffers.
    void clear();

    // Moves the rows of `later` behind these, in their order.
    void append(FmScanBatch&& later);
};

} // namespace brindle
