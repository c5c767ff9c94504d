#pragma once
// Parsers of one NTFS file record lying in `buf` at `base` (12 for a
// file-record reply). Record-level readers never fail: a record that cannot
// be read gives size 0, the empty FileNameMeta or no value.
#include "Calendar/search_support/ntfs_bytes.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace brindle {

struct FileNameMeta {
    std::optional<QString> name;
    std::optional<std::uint64_t> parent_ref;
    std::uint64_t size = 0;
    double mtime = 0.0;

    bool empty() const { return !name.has_value(); }
};

// Size of the unnamed data stream; the first non-zero name-attribute size
// when the record shows none; 0 on any failure.
std::uint64_t _mft_parse_filesize(const NtfsBytes& buf, std::size_t base);

// The first POSIX/Win32 name (a DOS-only name as the last resort) with its
// parent, size field and time; the empty value when none is usable.
FileNameMeta _parse_file_name_attr(const NtfsBytes& buf, std::size_t base);

// The record holding the first segment of the unnamed $DATA, from a resident
// attribute list; no value for "BAAD" records and on any failure.
std::optional<std::uint64_t> _mft_attr_list_data_ref(const NtfsBytes& buf, std::size_t base);

// `_mft_parse_filesize` of a record and, when that is 0, its
// `_mft_attr_list_data_ref`, mostly from one walk of its attributes: what a
// size read needs of a base record.
struct DataSizeScan {
    std::uint64_t size = 0;
    std::optional<std::uint64_t> data_ref; // set only when size is 0
};
DataSizeScan _mft_scan_data_size(const NtfsBytes& buf, std::size_t base);

} // namespace brindle
