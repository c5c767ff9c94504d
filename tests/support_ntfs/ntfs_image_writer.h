#pragma once
// Test fixture maker: a fresh NTFS image file made with mkntfs, filled with
// folders and files through libntfs-3g, no mount needed.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace brindle::test {

class NtfsImageWriter {
public:
    // Makes an image of `size_mb` MiB at `image` and opens it; check ok().
    NtfsImageWriter(const QString& image, int size_mb);
    ~NtfsImageWriter();
    NtfsImageWriter(const NtfsImageWriter&) = delete;
    NtfsImageWriter& operator=(const NtfsImageWriter&) = delete;

    bool ok() const { return volume_ != nullptr; }
    QString error() const { return error_; }

    // Paths are relative to the volume root, "/"-separated; a parent folder
    // must have been added before (the root always exists).
    bool add_dir(const QString& rel);
    bool add_file(const QString& rel, const QByteArray& data);
    // A file of `size` bytes written as one block of a repeated byte.
    bool add_file_of_size(const QString& rel, qint64 size);
    // A file of `pieces` clusters lying in `pieces` runs, in the holes left
    // between small files ("<rel>.pieceN", the even ones stay) once a ballast
    // ("<rel>.ballast") took every other free cluster: the volume is full
    // afterwards. With enough runs the run list spills into extension
    // records behind an attribute list.
    bool add_fragmented_file(const QString& rel, int pieces);
    // A file with `streams` named data streams of `stream_bytes` each besides
    // its unnamed one, `data`: with enough of them its attributes move to
    // extension records.
    bool add_file_with_streams(const QString& rel, const QByteArray& data, int streams, int stream_bytes);
    // `streams` named data streams of `stream_bytes` each on the folder or
    // file `rel`, added before.
    bool add_streams(const QString& rel, int streams, int stream_bytes);
    // Flushes and unmounts; further adds fail.
    bool close();

private:
    void* parent_of(const QString& rel, QString* leaf);
    bool add_streams_to(void* inode, const QString& rel, int streams, int stream_bytes);
    // `keep_open`, when given, receives the new file's open inode.
    bool create(const QString& rel, bool dir, const QByteArray* data, qint64 size, void** keep_open = nullptr);

    void* volume_ = nullptr;
    QHash<QString, void*> dirs_;
    QString error_;
};

} // namespace brindle::test
