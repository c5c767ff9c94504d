// The attribute walk of the three record parsers at any base offset.
#include "Calendar/search_support/ntfs_record_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t base = data[0];
    const brindle::NtfsBytes bytes(data + 1, size - 1);
    const std::uint64_t file_size = brindle::_mft_parse_filesize(bytes, base);
    brindle::_parse_file_name_attr(bytes, base);
    const auto list_ref = brindle::_mft_attr_list_data_ref(bytes, base);
    // The one-walk scan must agree with the two walks it stands for.
    const brindle::DataSizeScan scan = brindle::_mft_scan_data_size(bytes, base);
    if (scan.size != file_size || (file_size == 0 && scan.data_ref != list_ref))
        __builtin_trap();
    return 0;
}
