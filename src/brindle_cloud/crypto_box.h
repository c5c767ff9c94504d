#pragma once
// The cloud module's one encryption box. It holds the device key (random,
// kept sealed in .cloud_key) and, after a login, the account key derived from
// account name and password (kept sealed in .cloud_dk). Encryption uses the
// account key when one is bound, else the device key; decryption tries both.
#include "Calendar/core/crypto_box_port.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace brindle::cloud {

class Fernet;

inline constexpr const char* kCryptoMissingLibrary =
    "缺少加密库（OpenSSL 的 Fernet 实现），无法加密或解密，请安装后重试。";

// PBKDF2-HMAC-SHA256 over the password, salted with a fixed prefix and the
// account name exactly as given; 44 characters of URL-safe base64.
QByteArray _derive_account_key(const QString& account, const QString& password);

class CryptoBox : public CryptoBoxPort {
public:
    CryptoBox(); // loads or creates the device key, then loads the account key

    QByteArray device_key() const;
    std::optional<QByteArray> account_key() const;

    // Never fails; on a failed derivation nothing changes.
    void bind_account_key(const QString& account, const QString& password);
    void clear_account_key();

    QByteArray encrypt(const QByteArray& data) override;
    QByteArray decrypt(const QByteArray& blob) override;
    bool is_token(const QByteArray& bytes) const override;
    QString key_problem() const override;

    // Writes one key file sealed, with mode 0600 from creation on; never fails.
    static void _write_key(const QString& path, const QByteArray& key_text);

private:
    QByteArray _load_or_create_device_key();
    std::optional<QByteArray> _load_account_key();
    std::vector<Fernet> _fernets() const;
    // The accepted key text of a sealed or bare key file, nullopt when absent
    // or unusable (`unreadable`: the file is there but holds no key of ours);
    // a bare file is written back sealed.
    static std::optional<QByteArray> _read_key_file(const QString& path, bool* unreadable);

    mutable std::mutex keys_lock_;
    QByteArray device_key_;
    std::optional<QByteArray> account_key_;
    // What the constructor found: a .cloud_key it had to replace, a .cloud_dk
    // it could not use.
    bool device_key_file_replaced_ = false;
    bool account_key_file_unreadable_ = false;
};

// The single box, made on the first call (from any thread, made once).
CryptoBox& crypto_box();
// Drops the box: the next crypto_box() makes a new one, reading the keys of
// the data folder in use then.
void reset_crypto_box();

} // namespace brindle::cloud
