#include "brindle_cloud/crypto_box.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/crypto/crypto_util.h"
#include "brindle_cloud/crypto/fernet.h"
#include "brindle_cloud/key_seal.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace brindle::cloud {
namespace {

// Fixed for all machines and versions: a change gives other account keys.
constexpr const char* kAccountSaltPrefix = "BrindleCal-account-key::"; // 24 characters
constexpr int kMinKeyBytes = 16;

// Earlier versions wrote the key text itself: 44 characters of URL-safe
// base64 holding 32 bytes. Anything else unsealed is no key of ours.
bool is_legacy_key_text(const QByteArray& text)
{
    if (text.size() != 44)
        return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 32;
}

// The key text that a key file's bytes hold, sealed or bare (`bare` tells
// which); nullopt when they hold no acceptable key.
std::optional<QByteArray> key_text_of(const QByteArray& stored, bool* bare)
{
    *bare = !is_sealed(stored);
    std::optional<QByteArray> text;
    if (*bare) {
        text = stored.trimmed();
        if (!is_legacy_key_text(*text))
            return std::nullopt;
    } else if (const auto plain = unseal_text(stored)) {
        text = plain->trimmed();
    }
    if (!text || text->size() < kMinKeyBytes)
        return std::nullopt;
    return text;
}

bool makes_cipher(const QByteArray& key_text)
{
    try {
        Fernet cipher(key_text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// A key file that holds no readable key is kept aside before it is replaced.
bool may_replace_key_file(const QString& path)
{
    return set_aside_before_replacing(path, kKeyFileMaxBytes, [](const QByteArray& stored) {
        bool bare = false;
        return key_text_of(stored, &bare).has_value();
    });
}

} // namespace

QByteArray _derive_account_key(const QString& account, const QString& password)
{
    const QByteArray salt = QByteArray(kAccountSaltPrefix) + account.toUtf8();
    return urlsafe_b64encode(pbkdf2_sha256(password.toUtf8(), salt, _DK_ROUNDS, 32));
}

CryptoBox::CryptoBox()
{
    device_key_ = _load_or_create_device_key();
    account_key_ = _load_account_key();
}

bool CryptoBox::is_token(const QByteArray& bytes) const
{
    return Fernet::has_token_shape(bytes);
}

QString CryptoBox::key_problem() const
{
    std::optional<QByteArray> account;
    QByteArray device;
    bool account_file_bad = false;
    bool device_file_replaced = false;
    {
        std::lock_guard<std::mutex> guard(keys_lock_);
        account = account_key_;
        device = device_key_;
        account_file_bad = account_key_file_unreadable_;
        device_file_replaced = device_key_file_replaced_;
    }
    QStringList problems;
    if (account_file_bad)
        problems << QStringLiteral("账号密钥文件 .cloud_dk 已损坏，当前账号的密钥没有载入");
    else if (!account)
        problems << QStringLiteral("账号密钥文件 .cloud_dk 不存在，当前账号的密钥没有载入");
    else if (!makes_cipher(*account))
        problems << QStringLiteral("账号密钥文件 .cloud_dk 中的密钥不可用");
    if (device_file_replaced)
        problems << QStringLiteral(
            "设备密钥文件 .cloud_key 已损坏，本机已换用新的设备密钥，原设备密钥加密的数据无法解开");
    else if (!makes_cipher(device))
        problems << QStringLiteral("设备密钥文件 .cloud_key 中的密钥不可用");
    return problems.isEmpty() ? QString() : problems.join(QStringLiteral("；")) + QStringLiteral("。");
}

QByteArray CryptoBox::device_key() const
{
    std::lock_guard<std::mutex> guard(keys_lock_);
    return device_key_;
}

std::optional<QByteArray> CryptoBox::account_key() const
{
    std::lock_guard<std::mutex> guard(keys_lock_);
    return account_key_;
}

std::optional<QByteArray> CryptoBox::_read_key_file(const QString& path, bool* unreadable)
{
    *unreadable = false;
    try {
        if (!QFileInfo(path).exists())
            return std::nullopt;
        *unreadable = true;
        bool ok = false;
        const QByteArray stored = read_file_bytes(path, &ok, kKeyFileMaxBytes);
        if (!ok)
            return std::nullopt;
        bool bare = false;
        const auto text = key_text_of(stored, &bare);
        if (text && bare)
            _write_key(path, *text); // earlier versions wrote the key bare
        *unreadable = !text;
        return text;
    } catch (const std::exception&) {
        _log_exc_once(QStringLiteral("CryptoBox._read_key_file"));
        return std::nullopt;
    }
}

void CryptoBox::_write_key(const QString& path, const QByteArray& key_text)
{
    QByteArray stored;
    try {
        stored = seal_text(key_text);
    } catch (const std::exception&) {
        // Without a usable seal the owner-only file still keeps the key across
        // restarts, as earlier versions stored it; losing the device key would
        // lock the user out of the notes it encrypted.
        stored = key_text;
    }
    try {
        if (may_replace_key_file(path))
            write_file_atomic(path, stored, 0600);
    } catch (const std::exception&) {
        // The key then lives in memory for this run only.
        _log_exc_once(QStringLiteral("CryptoBox._write_key"));
    }
}

QByteArray CryptoBox::_load_or_create_device_key()
{
    bool unreadable = false;
    if (auto existing = _read_key_file(_key_file(), &unreadable))
        return *existing;
    device_key_file_replaced_ = unreadable;
    const QByteArray key = urlsafe_b64encode(random_bytes(32));
    _write_key(_key_file(), key);
    return key;
}

std::optional<QByteArray> CryptoBox::_load_account_key()
{
    return _read_key_file(_dk_file(), &account_key_file_unreadable_);
}

void CryptoBox::bind_account_key(const QString& account, const QString& password)
{
    QByteArray key;
    try {
        key = _derive_account_key(account, password);
    } catch (const std::exception&) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(keys_lock_);
        account_key_ = key;
        account_key_file_unreadable_ = false;
    }
    _write_key(_dk_file(), key);
}

void CryptoBox::clear_account_key()
{
    {
        std::lock_guard<std::mutex> guard(keys_lock_);
        account_key_.reset();
        account_key_file_unreadable_ = false;
    }
    QFile::remove(_dk_file());
}

std::vector<Fernet> CryptoBox::_fernets() const
{
    std::vector<Fernet> ciphers;
    if (!has_crypto())
        return ciphers;
    std::optional<QByteArray> account;
    QByteArray device;
    {
        std::lock_guard<std::mutex> guard(keys_lock_);
        account = account_key_;
        device = device_key_;
    }
    for (const auto& key : {account.value_or(QByteArray()), device}) {
        if (key.isEmpty())
            continue;
        try {
            ciphers.emplace_back(key);
        } catch (const std::invalid_argument&) {
            // A stored text that is no usable key yields no cipher.
        }
    }
    return ciphers;
}

QByteArray CryptoBox::encrypt(const QByteArray& data)
{
    if (!has_crypto())
        throw std::runtime_error(kCryptoMissingLibrary);
    const std::vector<Fernet> ciphers = _fernets();
    if (ciphers.empty())
        throw std::runtime_error(kCryptoEncryptKeyUnavailable);
    return ciphers.front().encrypt(data);
}

QByteArray CryptoBox::decrypt(const QByteArray& blob)
{
    if (!has_crypto())
        throw std::runtime_error(kCryptoMissingLibrary);
    const std::vector<Fernet> ciphers = _fernets();
    if (ciphers.empty())
        throw std::runtime_error(kCryptoDecryptKeyUnavailable);
    for (const Fernet& cipher : ciphers) {
        try {
            return cipher.decrypt(blob);
        } catch (const std::exception&) {
            // Wrong key or damaged token: try the next key.
        }
    }
    throw std::runtime_error(kCryptoDecryptFailed);
}

namespace {

std::mutex g_box_lock;
std::unique_ptr<CryptoBox> g_box;

} // namespace

CryptoBox& crypto_box()
{
    // Made once even when several threads ask at the same moment.
    std::lock_guard<std::mutex> guard(g_box_lock);
    if (!g_box)
        g_box = std::make_unique<CryptoBox>();
    return *g_box;
}

void reset_crypto_box()
{
    std::lock_guard<std::mutex> guard(g_box_lock);
    g_box.reset();
}

} // namespace brindle::cloud
