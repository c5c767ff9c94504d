#pragma once
// `_iter_mft_volume`: every folder and file under the given roots of one NTFS
// volume, straight from its master file table. A pull iterator: nothing runs
// before the first next(); it owns the volume handle and closes it at the
// end, on failure and when dropped. Memory grows with the folders under the
// roots, never with the files. Failures throw VolumeError (the build then
// walks the folders instead). Used by one thread.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brindle {

class VolumeDevice;
class MftSizeReader;
class PathPolicy;

struct MftEntry {
    QString root_key; // the root path normalised and case-folded
    QString path;
    QString name;
    std::uint64_t size = 0;
    double mtime = 0.0;
    bool is_dir = false;
    std::uint32_t attrs = 0;
};

struct MftRawRecord {
    std::uint64_t file_ref = 0;
    std::uint64_t parent_ref = 0;
    QString name;
    std::uint32_t fattr = 0;
    double mtime = 0.0;
};

class MftVolumeIterator {
public:
    MftVolumeIterator(QString drive, QStringList roots);
    ~MftVolumeIterator();
    MftVolumeIterator(MftVolumeIterator&&) noexcept;
    MftVolumeIterator& operator=(MftVolumeIterator&&) = delete;

    // The next entry: all folders first, then all files; no value at the end.
    std::optional<MftEntry> next();

private:
    class RawStream;
    struct Placed {
        int root = 0;
        QString path;
    };

    void set_up();
    std::optional<MftEntry> next_folder();
    std::optional<MftEntry> next_file();
    std::optional<MftEntry> place_folder(const MftRawRecord& rec);
    void finish();
    void close();
    void trace(const QString& line) const;
    QString roots_repr() const;

    enum class Phase { NotStarted, Folders, Files, Done };
    QString drive_;
    QStringList roots_;
    Phase phase_ = Phase::NotStarted;
    const PathPolicy* policy_ = nullptr;
    std::unique_ptr<VolumeDevice> h_;
    std::unique_ptr<MftSizeReader> sizes_;
    std::unique_ptr<RawStream> raw_;
    std::int64_t high_usn_ = 0;
    bool tracing_ = false;
    std::vector<std::pair<QString, QString>> roots_info_; // (key, path)
    QHash<std::uint64_t, int> root_idx_;
    std::uint64_t roots_lowest_ = ~0ULL; // span of the roots' record numbers
    std::uint64_t roots_highest_ = 0;
    QHash<std::uint64_t, Placed> under_;
    QHash<std::uint64_t, std::vector<MftRawRecord>> dir_deferred_;
    QSet<std::uint64_t> dir_defset_;
    std::vector<MftRawRecord> work_;
    std::optional<std::uint64_t> release_children_of_;
    std::uint64_t yielded_n_ = 0;
    bool any_rec_ = false;
};

inline MftVolumeIterator _iter_mft_volume(const QString& drive, const QStringList& roots)
{
    return MftVolumeIterator(drive, roots);
}

// The MFT record number of the folder at `path`, or no value.
std::optional<std::uint64_t> _dir_record_number(const QString& path);

} // namespace brindle
