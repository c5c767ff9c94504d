#include "bt_core/response_cache.h"

#include "net_ssl/openssl_library.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Calendar/core/atomic_file.h"
#include "bt_core/engine_clock.h"
#include "bt_core/engine_tables.h"

namespace brindle::bt {

namespace {

std::mutex g_cache_dir_mutex;
std::string g_cache_dir;

std::string cache_dir()
{
    std::lock_guard lock(g_cache_dir_mutex);
    return g_cache_dir;
}

// The expiry field is a little-endian IEEE double on every host.
double expiry_from_bytes(const char* bytes)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray expiry_to_bytes(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    return out;
}

} // namespace

void set_default_cache_dir(const std::string& dir)
{
    std::lock_guard lock(g_cache_dir_mutex);
    g_cache_dir = dir;
}

std::string _cache_key(const std::string& url)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    openssl_calls().SHA1(reinterpret_cast<const unsigned char*>(url.data()), url.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : digest) {
        key.push_back(hex[byte >> 4]);
        key.push_back(hex[byte & 0xf]);
    }
    return key;
}

std::optional<std::string> _cache_path(const std::string& url)
{
    const std::string dir = cache_dir();
    if (dir.empty())
        return std::nullopt;
    const QString folder = QString::fromStdString(dir);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return std::nullopt;
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return (std::filesystem::path(dir) / (_cache_key(url) + ".sc")).string();
}

std::optional<std::string> _cache_get(const std::string& url)
{
    const auto path = _cache_path(url);
    if (!path)
        return std::nullopt;
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(8);
    if (head.size() < 8)
        return std::nullopt;
    if (expiry_from_bytes(head.constData()) < wall_seconds()) {
        file.close();
        QFile::remove(file.fileName());
        return std::nullopt;
    }
    const QByteArray body = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return body.toStdString();
}

void _cache_put(const std::string& url, const std::string& raw)
{
    if (raw.empty())
        return;
    const auto path = _cache_path(url);
    if (!path)
        return;
    QByteArray entry = expiry_to_bytes(wall_seconds() + TICKVAULT_CACHE_TTL);
    entry.append(raw.data(), static_cast<qsizetype>(raw.size()));
    try {
        write_file_atomic(QString::fromStdString(*path), entry);
    } catch (const std::exception&) {
        // A cache entry that cannot be written is simply not cached.
    }
}

} // namespace brindle::bt
