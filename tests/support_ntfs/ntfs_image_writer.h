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
    // Flushes and unmounts; further adds fail.
    bool close();

private:
    void* parent_of(const QString& rel, QString* leaf);
    bool create(const QString& rel, bool dir, const QByteArray* data, qint64 size);

    void* volume_ = nullptr;
    QHash<QString, void*> dirs_;
    QString error_;
};

} // namespace brindle::test
