#pragma once
// Encrypted backup and restore of one data set: the files are packed into a
// SyncBundle, compressed with zstd at level 10, encrypted by the CryptoBox,
// base64-encoded and stored with "sync_put"; download runs the same way back
// and replaces each local file atomically. Blocking; never on the GUI thread.
// The thread's RequestStopScope stops either one; a restore stopped before
// its files are written writes none of them. Neither side passes a bound:
// an upload whose payload "sync_get" could not take back
// (SYNC_PAYLOAD_MAX_BYTES), or that holds a file past its store's bound, is
// refused before anything is sent; a restore holding such a file writes none.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

namespace brindle::cloud {

QByteArray _cloud_compress(const QByteArray& data);
QByteArray _cloud_decompress(const QByteArray& data);

// The summed length of the packed contents. Throws std::runtime_error.
long long cloud_upload(const QString& module, const QStringList& file_paths, const QString& account = QString());
// Every entry of the stored copy, name → content, in the bundle's order.
// Throws std::runtime_error.
std::vector<std::pair<QString, QByteArray>> cloud_download(const QString& module, const QStringList& file_paths,
                                                           const QString& account = QString());

// (success, text) of a "ping"; meant to run on a worker.
std::pair<bool, QString> cloud_test_connection();

} // namespace brindle::cloud
