// The per-note password lock operations of the notes store.
#include "notepad/notepad_manager.h"

#include "brindle_cloud/crypto/crypto_util.h"
#include "Calendar/core/crash_log.h"
#include "notepad/note_lock_crypto.h"
#include "notepad/note_record.h"

namespace brindle {
namespace {

struct LockTokens {
    QByteArray cipher;
    QByteArray verifier;
};

std::optional<LockTokens> make_tokens(const QByteArray& key, const QString& content)
{
    try {
        return LockTokens{_note_encrypt(key, content), _note_encrypt(key, QString::fromLatin1(_NOTE_VERIFIER))};
    } catch (const std::exception&) {
        _log_exc_once(QStringLiteral("notepad_lock.make_tokens"));
        return std::nullopt;
    }
}

bool verifier_opens(const Json& note, const QByteArray& key)
{
    const auto verifier = note_field_to_bytes(note, "verifier");
    if (!verifier)
        return false;
    try {
        _note_decrypt(key, *verifier);
        return true;
    } catch (const std::exception&) {
        return false; // a wrong password ends here
    }
}

void write_lock_fields(Json& note, const QByteArray& salt, const LockTokens& tokens)
{
    note["locked"] = true;
    note["salt"] = QString::fromLatin1(salt.toBase64()).toStdString();
    note["cipher"] = note_field_from_token(tokens.cipher).toStdString();
    note["verifier"] = note_field_from_token(tokens.verifier).toStdString();
    note.erase("content");
}

QString no_cipher_text()
{
    return QStringLiteral("加密模块不可用，无法加密记事。");
}

QString cipher_failed_text(const std::exception& e)
{
    return QStringLiteral("加密记事失败：%1").arg(QString::fromUtf8(e.what()));
}

QString cipher_failed_text()
{
    return QStringLiteral("加密记事失败：加密模块出错。");
}

} // namespace

int NotepadManager::lock_target(qint64 nid)
{
    if (writes_refused())
        return -1;
    if (!has_fernet()) {
        refuse(no_cipher_text(), true);
        return -1;
    }
    const int index = index_of(nid);
    if (index < 0)
        refuse(note_gone_text(), false);
    return index;
}

bool NotepadManager::lock_note(qint64 nid, const QString& password)
{
    if (lock_target(nid) < 0)
        return false;
    QByteArray salt;
    QByteArray key;
    try {
        salt = cloud::random_bytes(16);
        key = _note_pbkdf2_key(password, salt);
    } catch (const std::exception& e) {
        _log_exc_once(QStringLiteral("NotepadManager.lock_note.key"));
        return refuse(cipher_failed_text(e), true);
    }
    return lock_note_with_key(nid, salt, key);
}

bool NotepadManager::lock_note_with_key(qint64 nid, const QByteArray& salt, const QByteArray& key)
{
    const int index = lock_target(nid);
    if (index < 0)
        return false;
    Json& note = (*notes_)[static_cast<size_t>(index)];
    // Locking again would replace a content that is no longer held in plain.
    if (_note_is_locked(note))
        return refuse(QStringLiteral("该记事已经加密。"), false);
    const auto tokens = make_tokens(key, note_text(note, "content"));
    if (!tokens)
        return refuse(cipher_failed_text(), true);
    Json before = note;
    write_lock_fields(note, salt, *tokens);
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

std::optional<QByteArray> NotepadManager::lock_salt(qint64 nid) const
{
    const Json* note = find_note(nid);
    if (!note || !_note_is_locked(*note))
        return std::nullopt;
    return note_field_to_bytes(*note, "salt");
}

std::optional<QByteArray> NotepadManager::verify_lock(qint64 nid, const QString& password) const
{
    if (!has_fernet())
        return std::nullopt;
    const auto salt = lock_salt(nid);
    if (!salt)
        return std::nullopt;
    try {
        const QByteArray key = _note_pbkdf2_key(password, *salt);
        if (key_opens_lock(nid, key))
            return key;
    } catch (const std::exception&) {
        // A key that cannot be derived opens nothing: the caller reports
        // the password as not accepted, the note stays locked and unchanged.
    }
    return std::nullopt;
}

bool NotepadManager::key_opens_lock(qint64 nid, const QByteArray& key) const
{
    if (!has_fernet())
        return false;
    const Json* note = find_note(nid);
    return note && _note_is_locked(*note) && verifier_opens(*note, key);
}

std::optional<QString> NotepadManager::decrypt_locked(qint64 nid, const QString& password) const
{
    const auto key = verify_lock(nid, password);
    if (!key)
        return std::nullopt;
    return decrypt_locked_with_key(nid, *key);
}

std::optional<QString> NotepadManager::decrypt_locked_with_key(qint64 nid, const QByteArray& key) const
{
    if (!key_opens_lock(nid, key))
        return std::nullopt;
    const auto cipher = note_field_to_bytes(*find_note(nid), "cipher");
    if (!cipher)
        return std::nullopt;
    try {
        return _note_decrypt(key, *cipher);
    } catch (const std::exception&) {
        return std::nullopt; // a damaged cipher text under a good password opens nothing
    }
}

bool NotepadManager::reencrypt_locked(qint64 nid, const QString& title, const QString& content, const QByteArray& key)
{
    const int index = lock_target(nid);
    if (index < 0)
        return false;
    Json& note = (*notes_)[static_cast<size_t>(index)];
    // The key must still open the note as it stands: a lock cancelled or
    // replaced since the key was derived is never written with it.
    if (!verifier_opens(note, key))
        return refuse(QStringLiteral("该记事的密码已被取消或更改，这里的修改没有保存。"), false);
    const auto salt = note_field_to_bytes(note, "salt");
    const auto tokens = make_tokens(key, content);
    if (!salt || !tokens)
        return refuse(cipher_failed_text(), true);
    Json before = note;
    note["title"] = title.toStdString();
    write_lock_fields(note, *salt, *tokens);
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

bool NotepadManager::cancel_lock(qint64 nid, const QString& password)
{
    // An empty key opens nothing: a wrong password is told as such.
    return cancel_lock_with_key(nid, verify_lock(nid, password).value_or(QByteArray()));
}

bool NotepadManager::cancel_lock_with_key(qint64 nid, const QByteArray& key)
{
    const int index = lock_target(nid);
    if (index < 0)
        return false;
    Json& note = (*notes_)[static_cast<size_t>(index)];
    if (!_note_is_locked(note))
        return refuse(QStringLiteral("该记事没有加密。"), false);
    if (!verifier_opens(note, key))
        return refuse(QStringLiteral("密码错误"), false);
    std::optional<QString> plain;
    if (const auto cipher = note_field_to_bytes(note, "cipher")) {
        try {
            plain = _note_decrypt(key, *cipher);
        } catch (const std::exception&) {
            // told below: the password opened the verifier but not the text
        }
    }
    if (!plain)
        return refuse(QStringLiteral("该记事的加密内容已损坏，无法解密。"), false);
    Json before = note;
    const auto old_title = note.find("title");
    const Json title = old_title == note.end() ? Json("") : *old_title;
    for (const char* field : {"locked", "salt", "cipher", "verifier"})
        note.erase(field);
    note["title"] = title;
    note["content"] = plain->toStdString();
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

} // namespace brindle
