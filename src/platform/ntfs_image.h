#pragma once
// Reads an NTFS file system from a raw device or an image file: the boot
// sector, the $MFT run list and file records with their fix-ups applied. All
// on-disk values are untrusted: every read is bounds-checked, a fix-up
// mismatch turns a record into "BAAD", a bad run list makes the volume
// unreadable. Answers the enumeration and file-record control calls; names
// and sizes an attribute list moved to extension records are followed
// there.
#include "platform/volume_io.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace brindle {

// One extent of the $MFT data: `length` clusters at `lcn`, from `vcn`.
struct NtfsRun {
    std::uint64_t vcn = 0;
    std::uint64_t lcn = 0;
    std::uint64_t length = 0;
};

class NtfsImage final : public VolumeDevice {
public:
    // Null with `error` (win_error) when the file cannot be opened or read as NTFS.
    static std::unique_ptr<NtfsImage> open(const QString& path, std::uint32_t* error);
    ~NtfsImage() override;
    NtfsImage(const NtfsImage&) = delete;
    NtfsImage& operator=(const NtfsImage&) = delete;

    ControlResult control(std::uint32_t code, const void* in, std::size_t in_len, void* out,
                          std::size_t out_len) override;

    std::uint32_t record_size() const { return record_size_; }
    std::uint64_t record_count() const { return record_count_; }
    // Record `number` with fix-ups applied (signature "BAAD" on a mismatch);
    // false when it lies outside the table or cannot be read.
    bool read_record(std::uint64_t number, unsigned char* out) const;
    // The record number of the folder at `parts` below the root, by name.
    std::optional<std::uint64_t> lookup_folder(const QStringList& parts);

    // What a file keeps in its extension records, found through the
    // attribute list of base record `number` (`base`, fix-ups applied): its
    // first Win32/POSIX name (a DOS name as the last resort) with its
    // parent, and the size of its unnamed data stream. The attribute list
    // may be resident or not; each extension record must name `number` as
    // its base. Nothing is set for what cannot be read.
    struct ExtensionFacts {
        bool have_name = false;
        bool dos_name = false;
        std::uint64_t parent_ref = 0;
        std::vector<unsigned char> name; // UTF-16LE
        std::uint32_t name_units = 0;
        std::optional<std::uint64_t> data_size;
    };
    ExtensionFacts extension_facts(std::uint64_t number, const unsigned char* base) const;

    // Decodes a run list; false for field sizes over 8, zero-length,
    // overlapping runs or runs past `total_clusters`.
    static bool decode_runs(const unsigned char* p, std::size_t n, std::uint64_t total_clusters,
                            std::vector<NtfsRun>* runs);
    // Applies the update sequence of one record in place; false (and the
    // signature set to "BAAD") on a mismatch or a malformed array.
    static bool apply_fixups(unsigned char* rec, std::size_t size);

private:
    NtfsImage() = default;
    bool load(std::uint32_t* error);
    bool read_at(std::uint64_t offset, void* out, std::size_t len) const;
    // Records as they lie on disk, fix-ups not applied.
    bool read_raw(std::uint64_t first, std::uint64_t count, unsigned char* out) const;
    bool mapped_extent(std::uint64_t first, std::uint64_t* count, std::uint64_t* disk_offset) const;
    // `headers_only`: the pass reads little more than each record's header.
    bool load_window(std::uint64_t first, bool headers_only) const;
    void release_window() const;
    bool window_holds(std::uint64_t number) const
    {
        return number >= window_first_ && number - window_first_ < window_count_;
    }
    const unsigned char* window_record(std::uint64_t number) const
    {
        return window_data_ + (number - window_first_) * record_size_;
    }
    ControlResult enumerate(const void* in, std::size_t in_len, void* out, std::size_t out_len, bool folders_only);
    ControlResult file_record(const void* in, std::size_t in_len, void* out, std::size_t out_len);
    ControlResult query_journal(void* out, std::size_t out_len) const;
    ControlResult data_size(const void* in, std::size_t in_len, void* out, std::size_t out_len) const;
    // The name of record `raw` when its base record holds none, from its
    // extension records, into `ext_name_`; false when they hold none either.
    bool name_from_extensions(std::uint64_t number, const unsigned char* raw, std::uint64_t* parent_ref,
                              const unsigned char** name, std::uint8_t* units);
    // The value of the base record's attribute list, resident or read from
    // its clusters; false without one or when it cannot be read.
    bool attribute_list(const unsigned char* base, std::vector<unsigned char>* out) const;

    int fd_ = -1;
    std::uint64_t volume_bytes_ = 0;
    std::uint64_t cluster_size_ = 0;
    std::uint64_t total_clusters_ = 0;
    std::uint32_t record_size_ = 0;
    std::uint64_t record_count_ = 0;
    std::uint64_t serial_ = 0;
    std::vector<NtfsRun> mft_runs_;
    // The records an enumeration is passing, raw: mapped from the file (no
    // copy, and records it skips cost no more than a look at their header)
    // or, where a mapping cannot serve, read into `window_copy_`. File-record
    // reads for what an enumeration call listed are served from it too. One
    // window at a time, so memory stays flat however large the table.
    mutable const unsigned char* window_data_ = nullptr;
    mutable std::uint64_t window_first_ = 0;
    mutable std::uint64_t window_count_ = 0;
    mutable void* window_map_ = nullptr;
    mutable std::size_t window_map_len_ = 0;
    mutable std::vector<unsigned char> window_copy_;
    std::vector<unsigned char> scratch_;  // one record with its fix-ups applied
    std::vector<unsigned char> ext_name_; // a name read from an extension record
    bool folders_loaded_ = false;
    QHash<QPair<std::uint64_t, QString>, std::uint64_t> folder_by_name_;
};

} // namespace brindle
