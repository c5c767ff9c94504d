#include "Calendar/search_support/mft_record_reader.h"

#include "platform/volume_io.h"

namespace brindle {

namespace mft_record_reader_detail {
namespace { // internal linkage: inlined where they are used

constexpr std::size_t kMetaReply = 4112;
constexpr std::size_t kSizeReply = 4108;
constexpr std::size_t kRecordStart = 12;

bool fetch_record(VolumeDevice& h, std::uint64_t ref, std::vector<unsigned char>& reply)
{
    const ControlResult r = h.control(FSCTL_GET_NTFS_FILE_RECORD, &ref, sizeof ref, reply.data(), reply.size());
    return r.ok && r.returned >= kRecordStart;
}

} // namespace
} // namespace mft_record_reader_detail

using namespace mft_record_reader_detail;

FileNameMeta _mft_record_meta(VolumeDevice& h, std::uint64_t ref)
{
    std::vector<unsigned char> reply(kMetaReply, 0);
    if (!fetch_record(h, ref, reply))
        return {};
    const NtfsBytes bytes(reply.data(), reply.size());
    FileNameMeta meta = _parse_file_name_attr(bytes, kRecordStart);
    if (meta.empty())
        return {};
    const DataSizeScan scan = _mft_scan_data_size(bytes, kRecordStart);
    meta.size = scan.size;
    if (meta.size == 0) {
        const auto ext = scan.data_ref;
        if (ext && *ext != 0) {
            std::vector<unsigned char> ext_reply(kMetaReply, 0);
            if (fetch_record(h, *ext, ext_reply))
                meta.size = _mft_parse_filesize(NtfsBytes(ext_reply.data(), ext_reply.size()), kRecordStart);
        }
    }
    return meta;
}

MftSizeReader::MftSizeReader(VolumeDevice& h) : h_(h), reply_(kSizeReply, 0) { }

bool MftSizeReader::fetch(std::uint64_t ref)
{
    return fetch_record(h_, ref, reply_);
}

std::uint64_t MftSizeReader::size_of(std::uint64_t ref)
{
    if (!fetch(ref))
        return 0;
    const NtfsBytes bytes(reply_.data(), reply_.size());
    const DataSizeScan scan = _mft_scan_data_size(bytes, kRecordStart);
    if (scan.size != 0)
        return scan.size;
    const auto ext = scan.data_ref;
    if (ext && *ext != 0 && fetch(*ext)) {
        if (const std::uint64_t size = _mft_parse_filesize(bytes, kRecordStart))
            return size;
    }
    return device_data_size(ref);
}

std::uint64_t MftSizeReader::device_data_size(std::uint64_t ref)
{
    // An attribute list that is not resident, or a data stream behind one
    // that names no extension record of its own, shows no size in a record:
    // a device that reads the volume itself knows it.
    std::uint64_t size = 0;
    const ControlResult r = h_.control(FSCTL_GET_DATA_SIZE, &ref, sizeof ref, &size, sizeof size);
    return r.ok && r.returned == sizeof size ? size : 0;
}

} // namespace brindle
