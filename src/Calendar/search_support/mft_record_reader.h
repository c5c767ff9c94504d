#pragma once
// File-record reads through FSCTL_GET_NTFS_FILE_RECORD: one control call per
// record (two when the data lies in an extension record), never a status
// query of the file system.
#include "Calendar/search_support/ntfs_record_parser.h"

#include <vector>

namespace brindle {

class VolumeDevice;

// Name, parent, size and time of record `ref`; the empty value on failure.
FileNameMeta _mft_record_meta(VolumeDevice& h, std::uint64_t ref);

// `_size_of` of one enumeration: one reply buffer reused for every file, not
// cleared between calls. Used by one thread.
class MftSizeReader {
public:
    explicit MftSizeReader(VolumeDevice& h);
    // Size of file `ref`, following the attribute list when the base record
    // shows none; 0 on any failure.
    std::uint64_t size_of(std::uint64_t ref);

private:
    bool fetch(std::uint64_t ref);
    std::uint64_t device_data_size(std::uint64_t ref);

    VolumeDevice& h_;
    std::vector<unsigned char> reply_;
};

} // namespace brindle
