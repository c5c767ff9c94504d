#pragma once
// The volume control calls the NTFS readers make, answered with the same
// buffers and Windows error codes: FSCTL_QUERY_USN_JOURNAL,
// FSCTL_ENUM_USN_DATA, FSCTL_READ_USN_JOURNAL, FSCTL_GET_NTFS_FILE_RECORD.
// The Linux back end reads an NTFS file system from its raw device or an
// image file; a fake answers from scripted buffers. A device is used by the
// thread that opened it only.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace brindle {

namespace win_error {
inline constexpr std::uint32_t INVALID_FUNCTION = 1;
inline constexpr std::uint32_t FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ACCESS_DENIED = 5;
inline constexpr std::uint32_t GEN_FAILURE = 31;
inline constexpr std::uint32_t HANDLE_EOF = 38;
inline constexpr std::uint32_t INVALID_PARAMETER = 87;
inline constexpr std::uint32_t INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t UNRECOGNIZED_VOLUME = 1005;
inline constexpr std::uint32_t JOURNAL_NOT_ACTIVE = 1179;
} // namespace win_error

inline constexpr std::uint32_t FSCTL_QUERY_USN_JOURNAL = 0x900F4;
inline constexpr std::uint32_t FSCTL_ENUM_USN_DATA = 0x900B3;
inline constexpr std::uint32_t FSCTL_READ_USN_JOURNAL = 0x900BB;
inline constexpr std::uint32_t FSCTL_GET_NTFS_FILE_RECORD = 0x90068;
// Our own code, not a Windows one: FSCTL_ENUM_USN_DATA listing folder records
// only, so a reader that wants folders skips the files without parsing them.
// A device without it answers INVALID_FUNCTION.
inline constexpr std::uint32_t FSCTL_ENUM_USN_FOLDERS = 0x80002003;
// Our own code too: the size of a file's unnamed data stream wherever its
// attribute list put it (in: the 8-byte file reference; out: 8 bytes), for a
// size that a lone file record cannot show. A device without it answers
// INVALID_FUNCTION.
inline constexpr std::uint32_t FSCTL_GET_DATA_SIZE = 0x80002004;

struct ControlResult {
    bool ok = false;
    std::uint32_t returned = 0; // bytes written to the output
    std::uint32_t error = 0;    // a win_error code when !ok
};

class VolumeDevice {
public:
    virtual ~VolumeDevice() = default;
    virtual ControlResult control(std::uint32_t code, const void* in, std::size_t in_len, void* out,
                                  std::size_t out_len) = 0;
};

class VolumeIo {
public:
    virtual ~VolumeIo() = default;
    // `drive` is the drive text of the path policy ("C:" or a mount point).
    // Null with `error` set when the volume cannot be opened.
    virtual std::unique_ptr<VolumeDevice> open_volume(const QString& drive, std::uint32_t* error) = 0;
    // The MFT record number of the folder at `path`, or no value.
    virtual std::optional<std::uint64_t> dir_record_number(const QString& path) = 0;

    // The layer in force: the Linux back end unless a test set another.
    static VolumeIo& current();
    static void set_current(std::shared_ptr<VolumeIo> io); // null: back end
};

} // namespace brindle
