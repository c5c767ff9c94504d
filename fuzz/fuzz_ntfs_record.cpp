// A file record as it lies on disk: fix-ups applied, then the size, name and
// attribute-list parsers over the result.
#include "Calendar/search_support/ntfs_record_parser.h"
#include "platform/ntfs_image.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::vector<unsigned char> rec(data, data + size);
    brindle::NtfsImage::apply_fixups(rec.data(), rec.size());
    std::vector<unsigned char> reply(12, 0);
    reply.insert(reply.end(), rec.begin(), rec.end());
    const brindle::NtfsBytes bytes(reply.data(), reply.size());
    brindle::_mft_parse_filesize(bytes, 12);
    brindle::_parse_file_name_attr(bytes, 12);
    brindle::_mft_attr_list_data_ref(bytes, 12);
    return 0;
}
