#include "notepad/notepad_fixture.h"

#include "brindle_cloud/crypto/crypto_presence.h"
#include "notepad/note_lock_crypto.h"
#include "notepad/note_record.h"

#include <QProcess>

namespace brindle {
namespace {

class NoteLockTest : public test::NotepadFixture {
protected:
    const Json& note1() const { return store_.notes()[0]; }

    NotepadManager store_ = store_holding(
        R"([{"id": 1, "title": "t", "content": "秘密内容", "created": "2024-01-01 00:00:00"},
            {"id": 2, "title": "plain", "content": "p"}])");
};

TEST_F(NoteLockTest, LockedNoteOpensOnlyWithItsPassword)
{
    ASSERT_TRUE(store_.lock_note(1, QStringLiteral("pw ")));
    EXPECT_TRUE(_note_is_locked(note1()));
    EXPECT_FALSE(note1().contains("content"));
    EXPECT_EQ(note_text(note1(), "salt").size(), 24);
    EXPECT_EQ(note_text(note1(), "verifier").size(), 136);
    EXPECT_EQ(note_text(note1(), "title"), QStringLiteral("t"));

    const auto key = store_.verify_lock(1, QStringLiteral("pw "));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 44);
    EXPECT_EQ(store_.verify_lock(1, QStringLiteral("pw ")), key);
    for (const char* wrong : {"pw", "", "PW "}) {
        EXPECT_FALSE(store_.verify_lock(1, QString::fromUtf8(wrong))) << wrong;
        EXPECT_FALSE(store_.decrypt_locked(1, QString::fromUtf8(wrong))) << wrong;
        EXPECT_FALSE(_note_locked_plain(note1(), QString::fromUtf8(wrong))) << wrong;
    }
    EXPECT_FALSE(store_.verify_lock(2, QStringLiteral("pw "))); // a plain note
    EXPECT_EQ(store_.decrypt_locked(1, QStringLiteral("pw ")), QStringLiteral("秘密内容"));
    EXPECT_EQ(_note_locked_plain(note1(), QStringLiteral("pw ")), QStringLiteral("秘密内容"));

    // The lock survives a reload from the encrypted file.
    NotepadManager reloaded;
    ASSERT_TRUE(reloaded.reload());
    EXPECT_EQ(reloaded.decrypt_locked(1, QStringLiteral("pw ")), QStringLiteral("秘密内容"));
    EXPECT_FALSE(reloaded.update_note(1, parse(R"({"content": "leak"})")));
}

TEST_F(NoteLockTest, TokensOpenWithAStandardFernetImplementation)
{
    ASSERT_TRUE(store_.lock_note(1, QStringLiteral("口令")));
    const QByteArray salt = *note_field_to_bytes(note1(), "salt");
    const QByteArray cipher = *note_field_to_bytes(note1(), "cipher");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,base64,hashlib;from cryptography.fernet import Fernet;"
                             "k=base64.urlsafe_b64encode(hashlib.pbkdf2_hmac('sha256','口令'.encode(),"
                             "base64.b64decode(sys.argv[1]),200000,32));"
                             "sys.stdout.write(Fernet(k).decrypt(sys.argv[2].encode()).decode())"),
              QString::fromLatin1(salt.toBase64()), QString::fromLatin1(cipher)});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), QStringLiteral("秘密内容"))
        << py.readAllStandardError().toStdString();
}

TEST_F(NoteLockTest, ReencryptKeepsSaltRefusesStaleKeysAndCancelRestoresPlainText)
{
    ASSERT_TRUE(store_.lock_note(1, QStringLiteral("a")));
    const auto key = *store_.verify_lock(1, QStringLiteral("a"));
    const Json locked = note1();
    ASSERT_TRUE(store_.reencrypt_locked(1, QStringLiteral("新标题"), QStringLiteral("秘密内容"), key));
    EXPECT_EQ(note1()["salt"], locked["salt"]);
    EXPECT_NE(note1()["cipher"], locked["cipher"]);
    EXPECT_NE(note1()["verifier"], locked["verifier"]);
    EXPECT_EQ(note_text(note1(), "title"), QStringLiteral("新标题"));
    EXPECT_EQ(store_.decrypt_locked(1, QStringLiteral("a")), QStringLiteral("秘密内容"));

    // Unlock, lock under another password: the old key no longer writes.
    ASSERT_TRUE(store_.cancel_lock(1, QStringLiteral("a")));
    EXPECT_FALSE(store_.reencrypt_locked(1, QStringLiteral("x"), QStringLiteral("x"), key));
    EXPECT_EQ(note_text(note1(), "content"), QStringLiteral("秘密内容"));
    for (const char* field : {"locked", "salt", "cipher", "verifier"})
        EXPECT_FALSE(note1().contains(field)) << field;
    ASSERT_TRUE(store_.lock_note(1, QStringLiteral("b")));
    const int before = writes_;
    EXPECT_FALSE(store_.reencrypt_locked(1, QStringLiteral("x"), QStringLiteral("x"), key));
    EXPECT_EQ(writes_, before);
    EXPECT_EQ(store_.decrypt_locked(1, QStringLiteral("b")), QStringLiteral("秘密内容"));
    EXPECT_FALSE(store_.lock_note(1, QStringLiteral("c"))); // already locked: content kept
    EXPECT_EQ(store_.decrypt_locked(1, QStringLiteral("b")), QStringLiteral("秘密内容"));
}

TEST_F(NoteLockTest, FailedSavesLeaveTheNoteExactlyAsBefore)
{
    fail_writes_ = true;
    const Json plain = note1();
    EXPECT_FALSE(store_.lock_note(1, QStringLiteral("a")));
    EXPECT_EQ(note1().dump(), plain.dump());

    fail_writes_ = false;
    ASSERT_TRUE(store_.lock_note(1, QStringLiteral("a")));
    const Json locked = note1();
    const auto key = *store_.verify_lock(1, QStringLiteral("a"));
    fail_writes_ = true;
    EXPECT_FALSE(store_.reencrypt_locked(1, QStringLiteral("t2"), QStringLiteral("c2"), key));
    EXPECT_FALSE(store_.cancel_lock(1, QStringLiteral("a")));
    EXPECT_EQ(note1().dump(), locked.dump());

    // A note without a title comes back with an empty one; empty content too.
    fail_writes_ = false;
    NotepadManager bare = store_holding(R"([{"id": 3}])");
    ASSERT_TRUE(bare.lock_note(3, QStringLiteral("k")));
    ASSERT_TRUE(bare.cancel_lock(3, QStringLiteral("k")));
    EXPECT_EQ(bare.notes()[0].dump(), R"({"id":3,"title":"","content":""})");
}

TEST_F(NoteLockTest, WithoutTheCipherEveryLockOperationFails)
{
    ASSERT_TRUE(store_.lock_note(1, QStringLiteral("a")));
    const auto key = *store_.verify_lock(1, QStringLiteral("a"));
    cloud::set_crypto_presence(false);
    EXPECT_FALSE(has_fernet());
    EXPECT_FALSE(store_.lock_note(2, QStringLiteral("a")));
    EXPECT_FALSE(store_.verify_lock(1, QStringLiteral("a")));
    EXPECT_FALSE(store_.decrypt_locked(1, QStringLiteral("a")));
    EXPECT_FALSE(store_.reencrypt_locked(1, {}, {}, key));
    EXPECT_FALSE(store_.cancel_lock(1, QStringLiteral("a")));
    EXPECT_FALSE(_note_locked_plain(note1(), QStringLiteral("a")));
    cloud::set_crypto_presence(true);
}

} // namespace
} // namespace brindle
