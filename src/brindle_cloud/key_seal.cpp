#include "brindle_cloud/key_seal.h"

#include "Calendar/core/crash_log.h"
#include "brindle_cloud/crypto/crypto_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include "net_ssl/openssl_library.h"
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle::cloud {
namespace {

constexpr int kMasterKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kGcmTagSize = 16;
const QByteArray kAad = QByteArrayLiteral("BCSEAL1");

std::mutex g_seal_lock;
QString g_override;
QString g_cached_path;
QByteArray g_cached_key;

QString default_master_key_path()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/BrindleCalendar/seal.key");
}

bool read_master_key(const QString& path, QByteArray* key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMasterKeySize + 1);
    if (bytes.size() != kMasterKeySize)
        return false;
    *key = bytes;
    return true;
}

// Writes a fresh key beside the target and links it into place, so two
// processes starting at once agree on one key and no reader sees a short file.
QByteArray create_master_key(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create key folder");
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray key = random_bytes(kMasterKeySize);
    const QByteArray temp =
        QFile::encodeName(path) + ".new." + QByteArray::number(::getpid()) + "." + random_bytes(6).toHex();
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create master key file");
    const bool written = ::write(fd, key.constData(), kMasterKeySize) == kMasterKeySize && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), QFile::encodeName(path).constData()) == 0;
    const int link_error = errno;
    ::unlink(temp.constData());
    if (linked)
        return key;
    QByteArray existing;
    if (written && link_error == EEXIST && read_master_key(path, &existing))
        return existing;
    throw std::runtime_error("cannot store master key");
}

QByteArray master_key(bool create)
{
    std::lock_guard<std::mutex> guard(g_seal_lock);
    const QString path = g_override.isEmpty() ? default_master_key_path() : g_override;
    if (path == g_cached_path && !g_cached_key.isEmpty())
        return g_cached_key;
    QByteArray key;
    if (!read_master_key(path, &key)) {
        if (!create)
            return {};
        key = create_master_key(path);
    }
    g_cached_path = path;
    g_cached_key = key;
    return key;
}

using SealCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

void set_seal_master_key_path_override(const QString& path)
{
    std::lock_guard<std::mutex> guard(g_seal_lock);
    g_override = path;
    g_cached_path.clear();
    g_cached_key.clear();
}

bool is_sealed(const QByteArray& stored)
{
    return stored.startsWith(kSealPrefix);
}

QByteArray seal_text(const QByteArray& plain)
{
    const OpenSslCalls& ossl = openssl_calls();
    const QByteArray key = master_key(true);
    const QByteArray nonce = random_bytes(kNonceSize);
    SealCipherCtx ctx(ossl.EVP_CIPHER_CTX_new(), ossl.EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(kGcmTagSize, '\0');
    int len = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    if (!ctx
        || ossl.EVP_EncryptInit_ex(ctx.get(), ossl.EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.constData()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()))
            != 1
        || ossl.EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.constData()),
                                  static_cast<int>(kAad.size()))
            != 1
        || ossl.EVP_EncryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                                  static_cast<int>(plain.size()))
            != 1
        || ossl.EVP_EncryptFinal_ex(ctx.get(), out + len, &tail) != 1
        || ossl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, tag.data()) != 1)
        throw std::runtime_error("sealing failed");
    cipher.resize(len + tail);
    return QByteArray(kSealPrefix) + (nonce + cipher + tag).toBase64();
}

std::optional<QByteArray> unseal_text(const QByteArray& stored)
{
    const OpenSslCalls& ossl = openssl_calls();
    if (!is_sealed(stored))
        return std::nullopt;
    QByteArray raw;
    if (!std_b64decode_strict(stored.mid(static_cast<qsizetype>(std::strlen(kSealPrefix))).trimmed(), &raw)
        || raw.size() < kNonceSize + kGcmTagSize)
        return std::nullopt;
    QByteArray key;
    try {
        key = master_key(false);
    } catch (const std::exception&) {
        _log_exc_once(QStringLiteral("key_seal.master_key"));
        return std::nullopt;
    }
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray nonce = raw.left(kNonceSize);
    QByteArray tag = raw.right(kGcmTagSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kGcmTagSize);
    SealCipherCtx ctx(ossl.EVP_CIPHER_CTX_new(), ossl.EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size() + 16, '\0');
    int len = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (!ctx
        || ossl.EVP_DecryptInit_ex(ctx.get(), ossl.EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.constData()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()))
            != 1
        || ossl.EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.constData()),
                                  static_cast<int>(kAad.size()))
            != 1
        || ossl.EVP_DecryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char*>(cipher.constData()),
                                  static_cast<int>(cipher.size()))
            != 1
        || ossl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) != 1
        || ossl.EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) != 1)
        return std::nullopt;
    plain.resize(len + tail);
    return plain;
}

} // namespace brindle::cloud
