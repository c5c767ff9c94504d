#include "notepad/note_lock_crypto.h"

#include "brindle_cloud/crypto/crypto_presence.h"
#include "brindle_cloud/crypto/crypto_util.h"
#include "brindle_cloud/crypto/fernet.h"
#include "notepad/note_record.h"

#include <stdexcept>

namespace brindle {

bool has_fernet()
{
    return cloud::has_crypto();
}

QByteArray _note_pbkdf2_key(const QString& password, const QByteArray& salt)
{
    return cloud::urlsafe_b64encode(cloud::pbkdf2_sha256(password.toUtf8(), salt, _PBKDF2_ITERS, 32));
}

QByteArray _note_encrypt(const QByteArray& key, const QString& text)
{
    return cloud::Fernet(key).encrypt(text.toUtf8());
}

QString _note_decrypt(const QByteArray& key, const QByteArray& token)
{
    const QByteArray plain = cloud::Fernet(key).decrypt(token);
    QString text = QString::fromUtf8(plain);
    if (text.toUtf8() != plain)
        throw std::runtime_error("note content is not UTF-8");
    return text;
}

QString note_field_from_token(const QByteArray& token)
{
    return QString::fromLatin1(token.toBase64());
}

std::optional<QByteArray> note_field_to_bytes(const Json& note, const char* field)
{
    QByteArray out;
    if (!cloud::std_b64decode_strict(note_text(note, field).toLatin1(), &out))
        return std::nullopt;
    return out;
}

std::optional<QString> _note_locked_plain(const Json& note, const QString& password)
{
    if (password.isEmpty() || !has_fernet())
        return std::nullopt;
    try {
        const auto salt = note_field_to_bytes(note, "salt");
        const auto verifier = note_field_to_bytes(note, "verifier");
        const auto cipher = note_field_to_bytes(note, "cipher");
        if (!salt || !verifier || !cipher)
            return std::nullopt;
        const QByteArray key = _note_pbkdf2_key(password, *salt);
        _note_decrypt(key, *verifier);
        return _note_decrypt(key, *cipher);
    } catch (const std::exception&) {
        return std::nullopt; // a wrong password or a damaged note ends here
    }
}

} // namespace brindle
