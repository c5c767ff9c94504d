#include "Calendar/core/notepad_disk_store.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/crypto_box_port.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/file_too_large_error.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brindle {
namespace {

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray read_whole_file(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw std::runtime_error(std::strerror(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // Far past any real notes: such a file is not read, and so never replaced.
    if (file.size() > kNotepadFileMaxBytes)
        throw std::runtime_error(QStringLiteral("文件过大（%1 字节，超过 %2 MiB）")
                                     .arg(file.size())
                                     .arg(kNotepadFileMaxBytes >> 20)
                                     .toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

// The array held by UTF-8 JSON text, or nullopt for anything else.
std::optional<Json> parse_notes_array(const QByteArray& bytes)
{
    auto parsed = parse_json_bytes(bytes.toStdString());
    if (parsed && parsed->is_array())
        return parsed;
    return std::nullopt;
}

std::optional<Json> decrypt_notes(CryptoBoxPort& box, const QByteArray& bytes)
{
    try {
        return parse_notes_array(box.decrypt(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

CryptoBoxPort* _notepad_crypto_box()
{
    try {
        return &crypto_box();
    } catch (...) {
        _log_exc(QStringLiteral("_notepad_crypto_box"));
        return nullptr;
    }
}

NotepadReadResult notepad_disk_read()
{
    try {
        const QString path = notepad_file();
        // A save still on its way to the disk lands first.
        wait_for_queued_writes(path);
        if (!QFileInfo::exists(path))
            return {Json::array(), std::nullopt};
        const QByteArray bytes = read_whole_file(path);
        if (bytes.trimmed().isEmpty())
            return {Json::array(), std::nullopt};
        if (CryptoBoxPort* box = _notepad_crypto_box()) {
            if (auto notes = decrypt_notes(*box, bytes))
                return {std::move(notes), std::nullopt};
        }
        if (auto notes = parse_notes_array(bytes))
            return {std::move(notes), utf8(kNotepadPlainMarker)};
        return {std::nullopt, utf8(kNotepadCannotDecrypt)};
    } catch (const std::exception& e) {
        return {std::nullopt, utf8("读取记事本失败：%1").arg(QString::fromUtf8(e.what()))};
    }
}

std::optional<NotepadWriteFailure> notepad_disk_write_failure(const Json& notes)
{
    try {
        CryptoBoxPort* box = _notepad_crypto_box();
        if (!box)
            return NotepadWriteFailure(utf8("云端加密模块不可用，无法加密保存记事本。"));
        // A file whose plaintext is not an array would never read back.
        if (!notes.is_array())
            throw std::runtime_error("记事本数据不是列表");
        const std::string plaintext = dump_json(notes, JsonFormat::compact());
        const QByteArray token = box->encrypt(QByteArray::fromStdString(plaintext));
        // Written past the bound, the file could not be read back.
        refuse_past_bound(notepad_file(), token.size(), kNotepadFileMaxBytes);
        write_file_atomic(notepad_file(), token);
        return std::nullopt;
    } catch (const std::exception& e) {
        return notepad_disk_failure_of(e);
    }
}

NotepadWriteFailure notepad_disk_failure_of(const std::exception& error)
{
    if (const auto* write = dynamic_cast<const FileWriteError*>(&error))
        return NotepadWriteFailure(utf8("保存记事本失败：%1，%2 未能写入，刚才的修改没有保存。")
                                       .arg(write_failure_cause(*write), QFileInfo(write->path()).fileName()),
                                   true);
    return NotepadWriteFailure(utf8("保存记事本失败：%1").arg(QString::fromUtf8(error.what())));
}

std::optional<QString> notepad_disk_write(const Json& notes)
{
    if (auto failed = notepad_disk_write_failure(notes))
        return std::move(failed->text);
    return std::nullopt;
}

NotepadKeptCopy notepad_disk_keep_aside()
{
    const QString path = notepad_file();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    int error = 0;
    const QString copy = keep_copy_aside(path, &error);
    if (copy.isEmpty()) {
        _log_note(QStringLiteral("notepad.json could not be kept aside, the notebook is not cleared: %1").arg(path));
        return {QString(), utf8("无法另存原记事本文件（%1），记事本没有清空。").arg(write_error_cause(error))};
    }
    _log_note(QStringLiteral("notepad.json kept aside before the notebook was cleared: %1 -> %2").arg(path, copy));
    return {copy, std::nullopt};
}

bool notepad_disk_plainly_unreadable()
{
    const QFileInfo info(notepad_file());
    if (!info.isFile())
        return false;
    if (info.size() > kNotepadFileMaxBytes)
        return true;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(256).trimmed();
    if (head.isEmpty() || head.startsWith('['))
        return false;
    // A token is URL-safe Base64 from its first byte to its last.
    for (const char c : head) {
        const bool base64url = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '=' || c == '\r' || c == '\n';
        if (!base64url)
            return true;
    }
    return false;
}

QString notepad_disk_unreadable_cause()
{
    QByteArray bytes;
    try {
        bytes = read_whole_file(notepad_file());
    } catch (const std::exception& e) {
        return utf8("记事本文件无法读取：%1。").arg(QString::fromUtf8(e.what()));
    }
    CryptoBoxPort* box = _notepad_crypto_box();
    if (!box)
        return utf8("云端加密模块不可用，无法解密记事本文件。");
    if (!box->is_token(bytes))
        return utf8("记事本文件已损坏：其内容既不是加密的记事数据，也不是记事列表。");
    try {
        box->decrypt(bytes);
        return utf8("记事本文件已损坏：解密后的内容不是记事列表。");
    } catch (const std::exception&) {
        // No key held opens it: the keys, or the account that made it.
    }
    const QString keys = box->key_problem();
    return keys.isEmpty() ? utf8("该数据由其他云端账号（或其他设备）加密。") : keys;
}

} // namespace brindle
