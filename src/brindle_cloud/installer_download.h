#pragma once
// Fetches an installer into the updates folder and verifies it while writing.
//
// Before any folder, file or connection: the address must be http(s), the
// version digits and dots (or empty: "new"), and a SHA-256 must be given.
// The body goes to "installer-v<V>.exe.part" (mode 0600), read in 256 KiB
// pieces, each hashed as it is written; it never sits in memory whole. Only
// a file whose size and digest both match gets its final name and the
// owner's execute bit. A body that passes the published size (or, without a
// usable size, the cap) is stopped at once and kept as ".part.bad", as is a
// finished body of the wrong size or digest. A transfer that breaks off or
// cannot be written removes the ".part" it began; every failure is told by
// its cause in Chinese ("连接服务器超时", "磁盘已满"...).
//
// Blocking, for a worker thread; uses the process-wide verified opener.
// Throws std::invalid_argument for refusals and failed checks,
// UpdateDownloadError for transfer and file failures.
#include "Calendar/core/json_io.h"

#include <QString>

#include <stdexcept>

namespace brindle::cloud {

class UpdateDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most bytes an installer without a usable published size may have:
// BRINDLECAL_UPDATE_MAX_BYTES when it holds a positive number, else 1 GiB.
qint64 update_download_cap();

struct UpdateDownloadLimits {
    double timeout_seconds = 60.0; // connecting and every wait on the server
};

// `size` is a number or a text holding a whole number (absent, 0 or below:
// not checked); `sha256` the digest as hex text, either case, blanks around
// allowed. Returns the installer's final path.
QString download_update(const QString& url, const QString& version, const Json& size = nullptr,
                        const QString& sha256 = {}, const QString& dest_dir = {},
                        const UpdateDownloadLimits& limits = {});

} // namespace brindle::cloud
