#include "file_extract/fm_scan_batch.h"

namespace brindle {

FmScanBatch::Slice FmScanBatch::append_text(const char* data, qsizetype size)
{
    const Slice slice{qsizetype(text.size()), size};
    text.append(data, std::size_t(size));
    return slice;
}

void FmScanBatch::clear()
{
    rows.clear();
    text.clear();
}

void FmScanBatch::append(FmScanBatch&& later)
{
    const qsizetype shift = qsizetype(text.size());
    text += later.text;
    rows.reserve(rows.size() + later.rows.size());
    for (Row row : later.rows) {
        for (Slice* s : {&row.path, &row.name, &row.folder})
            s->at += shift;
        rows.push_back(row);
    }
    later.clear();
}

} // namespace brindle
