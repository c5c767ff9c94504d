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

} // namespace

bool NotepadManager::lock_note(qint64 nid, const QString& password)
{
    if (writes_refused() || !has_fernet())
        return false;
    const int index = index_of(nid);
    if (index < 0)
        return false;
    Json& note = notes_[static_cast<size_t>(index)];
    // Locking again would replace a content that is no longer held in plain.
    if (_note_is_locked(note))
        return false;
    QByteArray salt;
    QByteArray key;
    try {
        salt = cloud::random_bytes(16);
        key = _note_pbkdf2_key(password, salt);
    } catch (const std::exception&) {
        _log_exc_once(QStringLiteral("NotepadManager.lock_note.key"));
        return false;
    }
    const auto tokens = make_tokens(key, note_text(note, "content"));
    if (!tokens)
        return false;
    Json before = note;
    write_lock_fields(note, salt, *tokens);
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

std::optional<QByteArray> NotepadManager::verify_lock(qint64 nid, const QString& password) const
{
    if (!has_fernet())
        return std::nullopt;
    for (const Json& note : notes_) {
        if (note_id(note) != nid || !_note_is_locked(note))
            continue;
        const auto salt = note_field_to_bytes(note, "salt");
        if (!salt)
            return std::nullopt;
        try {
            const QByteArray key = _note_pbkdf2_key(password, *salt);
            if (verifier_opens(note, key))
                return key;
        } catch (const std::exception&) {
            // A key that cannot be derived or checked opens nothing: the
            // caller reports the password as not accepted, the note stays
            // locked and unchanged.
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> NotepadManager::decrypt_locked(qint64 nid, const QString& password) const
{
    if (!has_fernet())
        return std::nullopt;
    const auto key = verify_lock(nid, password);
    if (!key)
        return std::nullopt;
    const Json* note = find_note(nid);
    if (!note)
        return std::nullopt;
    const auto cipher = note_field_to_bytes(*note, "cipher");
    if (!cipher)
        return std::nullopt;
    try {
        return _note_decrypt(*key, *cipher);
    } catch (const std::exception&) {
        return std::nullopt; // a damaged cipher text under a good password opens nothing
    }
}

bool NotepadManager::reencrypt_locked(qint64 nid, const QString& title, const QString& content, const QByteArray& key)
{
    if (writes_refused() || !has_fernet())
        return false;
    const int index = index_of(nid);
    if (index < 0)
        return false;
    Json& note = notes_[static_cast<size_t>(index)];
    // The key must still open the note as it stands: a lock cancelled or
    // replaced since the key was derived is never written with it.
    if (!verifier_opens(note, key))
        return false;
    const auto salt = note_field_to_bytes(note, "salt");
    const auto tokens = make_tokens(key, content);
    if (!salt || !tokens)
        return false;
    Json before = note;
    note["title"] = title.toStdString();
    write_lock_fields(note, *salt, *tokens);
    return save_or_restore(static_cast<size_t>(index), std::move(before));
}

bool NotepadManager::cancel_lock(qint64 nid, const QString& password)
{
    if (writes_refused() || !has_fernet())
        return false;
    const auto plain = decrypt_locked(nid, password);
    if (!plain)
        return false;
    const int index = index_of(nid);
    if (index < 0)
        return false;
    Json& note = notes_[static_cast<size_t>(index)];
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
