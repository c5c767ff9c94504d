#pragma once
// What ntfs-3g's own tools say of an image: the reference the NTFS reader
// is held to.
#include <QMap>
#include <QString>
#include <cstdint>

namespace brindle::test {

// Path below the volume root ("/a/b") -> is folder, from `ntfsls -R -F`.
QMap<QString, bool> ntfsls_listing(const QString& image);
// The size of the unnamed data stream of `rel` ("/a/b"), from `ntfsinfo -F`.
std::uint64_t ntfsinfo_data_size(const QString& image, const QString& rel);

} // namespace brindle::test
