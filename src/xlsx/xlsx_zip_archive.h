#pragma once
// Read access to the parts of a zip container through minizip. Every part is
// unpacked with a cap on its size and on the total, whatever the directory
// claims; damaged, encrypted or oversized parts fail with an XlsxError.
#include "xlsx/xlsx_limits.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindle {

class XlsxZipArchive {
public:
    // Throws XlsxError when the file is missing or is no zip container.
    XlsxZipArchive(const QString& path, const XlsxLimits& limits);
    ~XlsxZipArchive();
    XlsxZipArchive(const XlsxZipArchive&) = delete;
    XlsxZipArchive& operator=(const XlsxZipArchive&) = delete;

    // The unpacked part, nullopt when the container has no part of that name.
    std::optional<QByteArray> read(const QString& name);

private:
    void* zip_ = nullptr; // unzFile
    XlsxLimits limits_;
    std::int64_t total_read_ = 0;
};

} // namespace brindle
