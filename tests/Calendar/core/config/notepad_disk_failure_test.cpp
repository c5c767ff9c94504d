// What the notes file store tells when notepad.json cannot be opened or
// written, and the copy it keeps before the notebook is cleared.
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crypto_box_port.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/notepad_disk_store.h"
#include "support/fake_crypto_box.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>

using namespace brindle;
using brindle::test::FakeCryptoBox;
using brindle::test::read_bytes;
using brindle::test::ScopedCryptoBox;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

TEST(NotepadDiskKeepAside, KeepsTheFileByteForByteUnderItsTimeAndLogsIt)
{
    TempDataDir dir;
    EXPECT_EQ(notepad_disk_keep_aside().path, QString()) << "no file, nothing to keep";
    EXPECT_FALSE(notepad_disk_keep_aside().err.has_value());

    const QByteArray old_bytes = QByteArray("gAAAAAB-someone-else's-notes\r\n") + QByteArray(3000, 'x');
    write_bytes(notepad_file(), old_bytes);
    const NotepadKeptCopy kept = notepad_disk_keep_aside();
    ASSERT_FALSE(kept.err.has_value()) << kept.err->toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/notepad\\.json\\.corrupt-\\d{8}-\\d{6}$")).match(kept.path).hasMatch())
        << kept.path.toStdString();
    EXPECT_EQ(read_bytes(kept.path), old_bytes);
    EXPECT_EQ(read_bytes(notepad_file()), old_bytes) << "the file itself stays";
    EXPECT_TRUE(read_bytes(dir.file(QStringLiteral("crash.log"))).contains(kept.path.toUtf8()));

    // Replacing notepad.json afterwards leaves the copy as it was.
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    ASSERT_FALSE(notepad_disk_write(Json::array()).has_value());
    EXPECT_EQ(read_bytes(kept.path), old_bytes);
    const NotepadKeptCopy second = notepad_disk_keep_aside();
    EXPECT_NE(second.path, kept.path) << "a second copy never replaces the first";
}

TEST(NotepadDiskKeepAside, NoCopyNoClearing)
{
    TempDataDir dir;
    QDir().mkpath(notepad_file()); // a folder cannot be linked or copied
    const NotepadKeptCopy kept = notepad_disk_keep_aside();
    ASSERT_TRUE(kept.err.has_value());
    EXPECT_TRUE(kept.err->startsWith(QStringLiteral("无法另存原记事本文件（"))) << kept.err->toStdString();
    EXPECT_TRUE(kept.err->endsWith(QStringLiteral("），记事本没有清空。"))) << kept.err->toStdString();
    EXPECT_EQ(kept.path, QString());
}

TEST(NotepadDiskCause, SaysWhyTheFileCannotBeOpenedOnce)
{
    FakeCryptoBox box;
    box.account_key_ = "account-alice";
    const QByteArray alices = box.encrypt("[{\"id\": 1}]");
    const QByteArray not_a_list = box.encrypt("{\"id\": 1}");
    const QString other_account = QStringLiteral("该数据由其他云端账号（或其他设备）加密。");
    const QString damaged = QStringLiteral("记事本文件已损坏：其内容既不是加密的记事数据，也不是记事列表。");
    const struct {
        const char* what;
        QByteArray content; // empty: a folder in the file's place
        const char* account;
        const char* key_problem;
        QString cause;
    } cases[] = {
        {"another account's token", alices, "account-bob", "", other_account},
        {"the account key not loaded", alices, nullptr, "账号密钥文件 .cloud_dk 不存在。",
         QStringLiteral("账号密钥文件 .cloud_dk 不存在。")},
        {"a damaged key file", alices, "account-bob", "账号密钥文件 .cloud_dk 已损坏。",
         QStringLiteral("账号密钥文件 .cloud_dk 已损坏。")},
        {"not a token, not a list", "not a token", "account-alice", "", damaged},
        {"a token that is not a list", not_a_list, "account-alice", "",
         QStringLiteral("记事本文件已损坏：解密后的内容不是记事列表。")},
    };
    for (const auto& c : cases) {
        TempDataDir dir;
        write_bytes(notepad_file(), c.content);
        FakeCryptoBox reader;
        reader.account_key_.reset();
        if (c.account)
            reader.account_key_ = c.account;
        reader.key_problem_ = QString::fromUtf8(c.key_problem);
        ScopedCryptoBox scoped(reader);
        ASSERT_FALSE(notepad_disk_read().notes.has_value()) << c.what;
        const QString cause = notepad_disk_unreadable_cause();
        EXPECT_EQ(cause, c.cause) << c.what;
        EXPECT_FALSE(cause.contains(QStringLiteral("无法用当前账号解密"))) << c.what;
    }

    TempDataDir dir;
    write_bytes(notepad_file(), alices);
    EXPECT_EQ(notepad_disk_unreadable_cause(), QStringLiteral("云端加密模块不可用，无法解密记事本文件。"));
    QFile::remove(notepad_file());
    QDir().mkpath(notepad_file());
    EXPECT_TRUE(notepad_disk_unreadable_cause().startsWith(QStringLiteral("记事本文件无法读取：")));
}

TEST(NotepadDiskWrite, AFailedWriteSaysWhyInWords)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;
    ASSERT_FALSE(notepad_disk_write(Json::array({1})).has_value());
    const QByteArray before = read_bytes(notepad_file());
    const struct {
        AtomicWriteStep step;
        int error;
        const char* text;
    } cases[] = {
        {AtomicWriteStep::write, ENOSPC, "保存记事本失败：磁盘空间不足，notepad.json 未能写入，刚才的修改没有保存。"},
        {AtomicWriteStep::create, EROFS, "保存记事本失败：数据文件夹只读，notepad.json 未能写入，刚才的修改没有保存。"},
    };
    for (const auto& c : cases) {
        _set_atomic_write_fault([&c](AtomicWriteStep step) { return step == c.step ? c.error : 0; });
        EXPECT_EQ(notepad_disk_write(Json::array()), QString::fromUtf8(c.text));
        _set_atomic_write_fault({});
        EXPECT_EQ(read_bytes(notepad_file()), before);
    }
}

} // namespace
