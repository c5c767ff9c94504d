#include "Calendar/core/crypto_box_port.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/notepad_disk_store.h"
#include "support/fake_crypto_box.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::FakeCryptoBox;
using brindle::test::read_bytes;
using brindle::test::ScopedCryptoBox;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

const QString kCannotDecrypt =
    QStringLiteral("本地记事本无法用当前账号解密：\n该数据可能由其他云端账号加密，或文件已损坏。");
const QString kNoCloud = QStringLiteral("云端加密模块不可用，无法加密保存记事本。");

Json sample_notes()
{
    return Json::parse(R"([{"id": 1, "title": "购物清单", "content": "牛奶\n面包"}, {"id": 2, "title": "b"}])");
}

QStringList folder_entries(const TempDataDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST(CryptoBoxPort, ProviderGivesTheOneBoxOrThrows)
{
    set_crypto_box_provider({});
    EXPECT_THROW(crypto_box(), std::runtime_error);
    EXPECT_EQ(_notepad_crypto_box(), nullptr);

    FakeCryptoBox box;
    {
        ScopedCryptoBox scoped(box);
        EXPECT_EQ(&crypto_box(), &box);
        EXPECT_EQ(_notepad_crypto_box(), &box);
    }
    EXPECT_EQ(_notepad_crypto_box(), nullptr);

    set_crypto_box_provider([]() -> CryptoBoxPort& { throw std::runtime_error("device key unreadable"); });
    EXPECT_THROW(crypto_box(), std::runtime_error);
    EXPECT_EQ(_notepad_crypto_box(), nullptr); // a box that fails to start counts as absent
    set_crypto_box_provider({});
}

TEST(NotepadDiskStore, ReadsEachFormOfTheFile)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<Json> notes;
        std::optional<QString> err;
    };
    const Case cases[] = {
        {"empty file", "", Json::array(), std::nullopt},
        {"blanks and line ends", " \r\n\t \n", Json::array(), std::nullopt},
        {"token of an array", box.encrypt("[{\"id\": 1}]"), Json::parse(R"([{"id": 1}])"), std::nullopt},
        {"token with a line end", box.encrypt("[]") + "\r\n", Json::array(), std::nullopt},
        {"plain empty array", "[]", Json::array(), QStringLiteral("plain")},
        {"plain array", "\n[{\"title\": \"旧笔记\"}]\n", Json::parse(R"([{"title": "旧笔记"}])"),
         QStringLiteral("plain")},
        {"plain object", "{\"notes\": []}", std::nullopt, kCannotDecrypt},
        {"plain scalar", "42", std::nullopt, kCannotDecrypt},
        {"token of an object", box.encrypt("{\"id\": 1}"), std::nullopt, kCannotDecrypt},
        {"token of broken JSON", box.encrypt("[{\"id\": "), std::nullopt, kCannotDecrypt},
        {"token of GBK text", box.encrypt("[\"\xC4\xE3\"]"), std::nullopt, kCannotDecrypt},
        {"plain with byte-order mark", "\xEF\xBB\xBF[]", std::nullopt, kCannotDecrypt},
        {"damaged token", box.encrypt("[]").left(5) + "!!", std::nullopt, kCannotDecrypt},
    };
    for (const Case& c : cases) {
        TempDataDir dir;
        write_bytes(notepad_file(), c.content);
        const NotepadReadResult got = notepad_disk_read();
        EXPECT_EQ(got.notes, c.notes) << c.name;
        EXPECT_EQ(got.err, c.err) << c.name;
    }
}

TEST(NotepadDiskStore, MissingFileReadsAsNoNotes)
{
    TempDataDir dir;
    const NotepadReadResult got = notepad_disk_read();
    EXPECT_EQ(got.notes, Json::array());
    EXPECT_FALSE(got.err.has_value());
}

TEST(NotepadDiskStore, UnopenableFileReportsTheReason)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;
    QDir().mkpath(notepad_file());
    const NotepadReadResult got = notepad_disk_read();
    EXPECT_FALSE(got.notes.has_value());
    ASSERT_TRUE(got.err.has_value());
    EXPECT_TRUE(got.err->startsWith(QStringLiteral("读取记事本失败："))) << got.err->toStdString();
    EXPECT_GT(got.err->size(), 8);
}

TEST(NotepadDiskStore, WriteStoresOneTokenOfCompactPlaintext)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;
    const Json notes = sample_notes();

    EXPECT_FALSE(notepad_disk_write(notes).has_value());
    const QByteArray file = read_bytes(notepad_file());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_=-]+$")).match(QString::fromLatin1(file)).hasMatch());
    const QByteArray plaintext = box.decrypt(file);
    EXPECT_EQ(plaintext.toStdString(),
              "[{\"id\": 1, \"title\": \"购物清单\", \"content\": \"牛奶\\n面包\"}, {\"id\": 2, \"title\": \"b\"}]");

    const NotepadReadResult back = notepad_disk_read();
    EXPECT_EQ(back.notes, notes);
    EXPECT_FALSE(back.err.has_value());
    EXPECT_EQ(folder_entries(dir), QStringList{QStringLiteral("notepad.json")}); // no temporary left
}

TEST(NotepadDiskStore, LegacyFileRewrittenEncrypted)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;
    write_bytes(notepad_file(), "[{\"title\": \"旧笔记\"}]");
    const NotepadReadResult legacy = notepad_disk_read();
    ASSERT_EQ(legacy.err, QStringLiteral("plain"));
    ASSERT_FALSE(notepad_disk_write(*legacy.notes).has_value());
    EXPECT_FALSE(read_bytes(notepad_file()).contains("title"));
    const NotepadReadResult now = notepad_disk_read();
    EXPECT_EQ(now.notes, legacy.notes);
    EXPECT_FALSE(now.err.has_value());
}

TEST(NotepadDiskStore, KeysFollowTheLoginState)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;

    // Written logged out (device key), still opens after a login.
    ASSERT_FALSE(notepad_disk_write(sample_notes()).has_value());
    box.account_key_ = "account-alice";
    EXPECT_EQ(notepad_disk_read().notes, sample_notes());

    // The next write is under the account key; another machine logged in to
    // another account cannot open it, the same account can.
    ASSERT_FALSE(notepad_disk_write(sample_notes()).has_value());
    box.device_key_ = "device-2";
    box.account_key_ = "account-bob";
    const NotepadReadResult other = notepad_disk_read();
    EXPECT_FALSE(other.notes.has_value());
    EXPECT_EQ(other.err, kCannotDecrypt);
    box.account_key_ = "account-alice";
    EXPECT_EQ(notepad_disk_read().notes, sample_notes());
}

TEST(NotepadDiskStore, WithoutTheCloudModule)
{
    TempDataDir dir;
    FakeCryptoBox box;
    {
        ScopedCryptoBox scoped(box);
        ASSERT_FALSE(notepad_disk_write(sample_notes()).has_value());
    }
    const QByteArray token = read_bytes(notepad_file());

    EXPECT_EQ(notepad_disk_write(Json::array()), kNoCloud);
    EXPECT_EQ(read_bytes(notepad_file()), token);
    EXPECT_EQ(notepad_disk_read().err, kCannotDecrypt);

    write_bytes(notepad_file(), "[{\"id\": 3}]");
    const NotepadReadResult legacy = notepad_disk_read();
    EXPECT_EQ(legacy.notes, Json::parse(R"([{"id": 3}])"));
    EXPECT_EQ(legacy.err, QStringLiteral("plain"));
}

TEST(NotepadDiskStore, FailedWritesLeaveTheFileAsItWas)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;
    ASSERT_FALSE(notepad_disk_write(sample_notes()).has_value());
    const QByteArray before = read_bytes(notepad_file());

    box.device_key_.reset();
    EXPECT_EQ(notepad_disk_write(Json::array()), QStringLiteral("保存记事本失败：加密密钥不可用，请重新登录后再试。"));
    box.device_key_ = "device-1";
    box.library_present_ = false;
    EXPECT_EQ(notepad_disk_write(Json::array()),
              QStringLiteral("保存记事本失败：") + QString::fromUtf8(FakeCryptoBox::kMissingLibrary));
    box.library_present_ = true;

    const auto not_utf8 = notepad_disk_write(Json::array({std::string("\xC4\xE3")}));
    ASSERT_TRUE(not_utf8.has_value());
    EXPECT_TRUE(not_utf8->startsWith(QStringLiteral("保存记事本失败：")));

    // A non-array would be written but could never be read back.
    const int calls = box.encrypt_calls_;
    const auto not_array = notepad_disk_write(Json::object());
    ASSERT_TRUE(not_array.has_value());
    EXPECT_TRUE(not_array->startsWith(QStringLiteral("保存记事本失败：")));
    EXPECT_EQ(box.encrypt_calls_, calls);

    EXPECT_EQ(read_bytes(notepad_file()), before);
    EXPECT_EQ(folder_entries(dir), QStringList{QStringLiteral("notepad.json")});
}

TEST(NotepadDiskStore, FailedRenameReportsAndKeepsTheTarget)
{
    FakeCryptoBox box;
    ScopedCryptoBox scoped(box);
    TempDataDir dir;
    // A folder in the file's place cannot be replaced by a rename.
    QDir().mkpath(notepad_file() + QStringLiteral("/inner"));
    const auto err = notepad_disk_write(sample_notes());
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->startsWith(QStringLiteral("保存记事本失败："))) << err->toStdString();
    EXPECT_GT(err->size(), 8);
    EXPECT_TRUE(QFileInfo(notepad_file() + QStringLiteral("/inner")).isDir());
    EXPECT_EQ(folder_entries(dir), QStringList{QStringLiteral("notepad.json")});
}

TEST(NotepadDiskStore, AFilePastItsBoundIsNotReadAndSaysWhy)
{
    TempDataDir dir;
    const QByteArray plain = "[]" + QByteArray(kNotepadFileMaxBytes - 1, ' ');
    write_bytes(notepad_file(), plain);
    const NotepadReadResult got = notepad_disk_read();
    EXPECT_FALSE(got.notes.has_value());
    EXPECT_EQ(got.err, QStringLiteral("读取记事本失败：文件过大（%1 字节，超过 64 MiB）").arg(plain.size()));
}

// At start the notebook is not read whole: what plainly is neither a token
// nor a list is told then, anything that may still open is left to the
// notes manager.
TEST(NotepadDiskStore, PlainlyUnreadableIsFoundFromTheFirstBytesAndTheSize)
{
    TempDataDir dir;
    FakeCryptoBox box;
    ScopedCryptoBox installed(box);
    EXPECT_FALSE(notepad_disk_plainly_unreadable()) << "no file";
    ASSERT_FALSE(notepad_disk_write(sample_notes()).has_value());
    EXPECT_FALSE(notepad_disk_plainly_unreadable()) << "a token of this program";
    const struct {
        QByteArray bytes;
        bool unreadable;
    } cases[] = {
        {" \r\n ", false},
        {"  [{\"id\": 1}]", false},
        {"gAAAAABlong-token_part==\n", false},
        {"someone else's notes", true},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), true},
        {"{\"id\": 1}", true},
        {"[]" + QByteArray(kNotepadFileMaxBytes - 1, ' '), true},
    };
    for (const auto& c : cases) {
        write_bytes(notepad_file(), c.bytes);
        EXPECT_EQ(notepad_disk_plainly_unreadable(), c.unreadable) << c.bytes.left(24).toStdString();
    }
}
