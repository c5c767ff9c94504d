#include "cloud_fixture.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/crypto_box_port.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/crypto/crypto_util.h"
#include "brindle_cloud/crypto/fernet.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/key_seal.h"
#include "Calendar/core/data_file_bounds.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::read_bytes;
using brindle::test::write_bytes;

namespace {

class CryptoBoxTest : public brindle::test::CloudFixture { };

std::string error_of(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(CryptoBoxTest, DeviceKeyIsRandomSealedOwnerOnlyAndStable)
{
    QByteArray first;
    {
        CryptoBox box;
        first = box.device_key();
        EXPECT_EQ(first.size(), 44);
        EXPECT_EQ(Fernet(first).decrypt(Fernet(first).encrypt("x")), "x");
    }
    const QByteArray stored = read_bytes(data_file(".cloud_key"));
    EXPECT_TRUE(is_sealed(stored));
    EXPECT_FALSE(stored.contains(first)) << "the key is never stored in the clear";
    EXPECT_EQ(file_mode(data_file(".cloud_key")), 0600);
    EXPECT_EQ(file_mode(master_key_path()), 0600);
    EXPECT_EQ(CryptoBox().device_key(), first) << "the next start reads the same key";

    // Another data folder (another machine) makes its own random key.
    {
        brindle::test::TempDataDir other;
        EXPECT_NE(CryptoBox().device_key(), first);
    }
    use_own_data_dir();
}

TEST_F(CryptoBoxTest, SealedFileFromAnotherUserIsUnreadableAndReplaced)
{
    const QByteArray first = CryptoBox().device_key();
    set_seal_master_key_path_override(user_home_.filePath(QStringLiteral("other-user/seal.key")));
    const QByteArray second = CryptoBox().device_key();
    EXPECT_NE(second, first);
    EXPECT_EQ(CryptoBox().device_key(), second);
}

QStringList copies_aside(const QString& folder, const QString& name)
{
    return QDir(folder).entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files | QDir::Hidden);
}

// Bytes that are neither sealed nor a key text of any version.
QByteArray random_key_file_bytes(int count)
{
    QByteArray bytes = random_bytes(count);
    bytes[0] = '\x01'; // never the seal prefix
    return bytes;
}

TEST_F(CryptoBoxTest, AKeyFileThatCannotBeReadIsKeptAsideBeforeANewKeyIsWritten)
{
    const QByteArray first = CryptoBox().device_key();
    const QByteArray sealed_first = read_bytes(data_file(".cloud_key"));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"sealed under a key this user no longer has", QByteArray()},
        {"damaged seal", QByteArray(kSealPrefix) + "not base64 at all"},
        {"too short", "  fifteen-bytes \n"},
        {"past the bound", QByteArray(kKeyFileMaxBytes + 1, 'k')},
        {"104 random bytes", random_key_file_bytes(104)},
        {"long text, not a key", "garbage-that-is-long-enough"},
        {"44 characters that are no base64", QByteArray(44, '!')},
        {"a key text cut short", Fernet::generate_key().left(40)},
    };
    for (const auto& c : cases) {
        QDir(data_.path()).removeRecursively();
        QDir().mkpath(data_.path());
        if (c.bytes.isEmpty()) {
            write_bytes(data_file(".cloud_key"), sealed_first);
            set_seal_master_key_path_override(user_home_.filePath(QStringLiteral("other-user/seal.key")));
        } else {
            write_bytes(data_file(".cloud_key"), c.bytes);
        }
        const QByteArray stored = read_bytes(data_file(".cloud_key"));
        const QByteArray fresh = CryptoBox().device_key();
        EXPECT_EQ(fresh.size(), 44) << c.what;
        const QStringList copies = copies_aside(data_.path(), QStringLiteral(".cloud_key"));
        ASSERT_EQ(copies.size(), 1) << c.what;
        EXPECT_EQ(read_bytes(data_file(copies[0])), stored) << c.what;
        EXPECT_EQ(CryptoBox().device_key(), fresh) << c.what << ": the new key is stored";
        EXPECT_TRUE(read_bytes(data_file("crash.log")).contains(copies[0].toUtf8())) << c.what;
        set_seal_master_key_path_override(master_key_path());
    }
    // The key kept aside still opens what was encrypted under it.
    QDir(data_.path()).removeRecursively();
    QDir().mkpath(data_.path());
    write_bytes(data_file(".cloud_key"), sealed_first);
    EXPECT_EQ(CryptoBox().device_key(), first);
}

TEST_F(CryptoBoxTest, AnAccountKeyFileThatCannotBeReadIsKeptAsideAtTheNextLogin)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"damaged seal", QByteArray(kSealPrefix) + "damaged"},
        {"104 random bytes", random_key_file_bytes(104)},
    };
    for (const auto& c : cases) {
        QDir(data_.path()).removeRecursively();
        QDir().mkpath(data_.path());
        write_bytes(data_file(".cloud_dk"), c.bytes);
        CryptoBox box;
        EXPECT_FALSE(box.account_key().has_value()) << c.what;
        EXPECT_EQ(read_bytes(data_file(".cloud_dk")), c.bytes) << c.what << ": untouched until a new key is bound";
        box.bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
        const QStringList copies = copies_aside(data_.path(), QStringLiteral(".cloud_dk"));
        ASSERT_EQ(copies.size(), 1) << c.what;
        EXPECT_EQ(read_bytes(data_file(copies[0])), c.bytes) << c.what;
        EXPECT_TRUE(read_bytes(data_file("crash.log")).contains(copies[0].toUtf8())) << c.what;
        EXPECT_EQ(CryptoBox().account_key(), box.account_key()) << c.what;
    }
}

TEST_F(CryptoBoxTest, BareLegacyKeyIsAcceptedAndRewrittenSealed)
{
    const QByteArray legacy = Fernet::generate_key();
    write_bytes(data_file(".cloud_key"), "  " + legacy + "\r\n");
    CryptoBox box;
    EXPECT_EQ(box.device_key(), legacy);
    const QByteArray stored = read_bytes(data_file(".cloud_key"));
    EXPECT_TRUE(is_sealed(stored));
    EXPECT_EQ(unseal_text(stored).value_or(QByteArray()), legacy);
    EXPECT_EQ(file_mode(data_file(".cloud_key")), 0600);
    EXPECT_EQ(CryptoBox().device_key(), legacy);
}

TEST_F(CryptoBoxTest, ShortKeyFileIsReplacedAndUnusableLongOneStays)
{
    write_bytes(data_file(".cloud_key"), "  fifteen-bytes \n"); // 14 bytes once trimmed
    const QByteArray fresh = CryptoBox().device_key();
    EXPECT_EQ(fresh.size(), 44);

    // Sealed by us, 16 bytes are accepted even though they make no cipher;
    // bare, only a key text of earlier versions is (see the set-aside table).
    const qsizetype copies = copies_aside(data_.path(), QStringLiteral(".cloud_key")).size();
    write_bytes(data_file(".cloud_key"), seal_text("sixteen-bytes-ok"));
    CryptoBox box;
    EXPECT_EQ(box.device_key(), QByteArray("sixteen-bytes-ok"));
    EXPECT_EQ(error_of([&] { box.encrypt("x"); }), kCryptoEncryptKeyUnavailable);
    EXPECT_EQ(error_of([&] { box.decrypt("x"); }), kCryptoDecryptKeyUnavailable);
    EXPECT_EQ(copies_aside(data_.path(), QStringLiteral(".cloud_key")).size(), copies) << "kept, not set aside";
}

TEST_F(CryptoBoxTest, KeyProblemNamesTheKeyFileThatIsDamagedOrMissing)
{
    const QString missing_dk = QStringLiteral("账号密钥文件 .cloud_dk 不存在，当前账号的密钥没有载入。");
    EXPECT_EQ(CryptoBox().key_problem(), missing_dk);
    {
        CryptoBox box;
        box.bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
        EXPECT_EQ(box.key_problem(), QString());
        EXPECT_EQ(CryptoBox().key_problem(), QString()) << "both keys load as stored";
        box.clear_account_key();
        EXPECT_EQ(box.key_problem(), missing_dk);
    }
    const QByteArray good_dk = [this] {
        CryptoBox box;
        box.bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
        return read_bytes(data_file(".cloud_dk"));
    }();

    write_bytes(data_file(".cloud_dk"), random_key_file_bytes(104));
    EXPECT_EQ(CryptoBox().key_problem(), QStringLiteral("账号密钥文件 .cloud_dk 已损坏，当前账号的密钥没有载入。"));

    write_bytes(data_file(".cloud_dk"), good_dk);
    write_bytes(data_file(".cloud_key"), random_key_file_bytes(104));
    EXPECT_EQ(CryptoBox().key_problem(),
              QStringLiteral("设备密钥文件 .cloud_key 已损坏，本机已换用新的设备密钥，原设备密钥加密的数据无法解开。"));
    EXPECT_EQ(CryptoBox().key_problem(), QString()) << "the new device key is the stored one now";

    write_bytes(data_file(".cloud_key"), seal_text("sixteen-bytes-ok"));
    EXPECT_EQ(CryptoBox().key_problem(), QStringLiteral("设备密钥文件 .cloud_key 中的密钥不可用。"));
}

TEST_F(CryptoBoxTest, TokensAreToldFromOtherBytesWhateverKeyMadeThem)
{
    CryptoBox box;
    const QByteArray token = Fernet(Fernet::generate_key()).encrypt("[]");
    EXPECT_TRUE(box.is_token(token));
    EXPECT_TRUE(box.is_token(token + "\r\n"));
    EXPECT_FALSE(box.is_token(token.left(token.size() - 8)));
    EXPECT_FALSE(box.is_token("[{\"id\": 1}]"));
    EXPECT_FALSE(box.is_token(QByteArray()));
    EXPECT_FALSE(box.is_token(random_key_file_bytes(104)));
}

TEST_F(CryptoBoxTest, AccountKeyFirstDeviceKeyFallback)
{
    CryptoBox box;
    const QByteArray before_login = box.encrypt("made while logged out");
    box.bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
    EXPECT_EQ(box.account_key().value_or(QByteArray()), _derive_account_key("alice", "password1"));
    EXPECT_EQ(file_mode(data_file(".cloud_dk")), 0600);
    EXPECT_FALSE(read_bytes(data_file(".cloud_dk")).contains(*box.account_key()));

    const QByteArray after_login = box.encrypt("made while logged in");
    EXPECT_EQ(Fernet(*box.account_key()).decrypt(after_login), "made while logged in");
    EXPECT_EQ(box.decrypt(before_login), "made while logged out") << "device-key data still opens";

    // Another machine: other device key, same account and password.
    {
        brindle::test::TempDataDir other;
        CryptoBox elsewhere;
        EXPECT_EQ(error_of([&] { elsewhere.decrypt(after_login); }), kCryptoDecryptFailed);
        elsewhere.bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
        EXPECT_EQ(elsewhere.decrypt(after_login), "made while logged in");
    }
    use_own_data_dir();

    EXPECT_EQ(CryptoBox().account_key(), box.account_key()) << "the bound key is found at the next start";
    box.clear_account_key();
    EXPECT_FALSE(QFile::exists(data_file(".cloud_dk")));
    EXPECT_EQ(error_of([&] { box.decrypt(after_login); }), kCryptoDecryptFailed);
    EXPECT_EQ(error_of([&] { box.decrypt("garbage"); }), kCryptoDecryptFailed);
}

TEST_F(CryptoBoxTest, TheBoxIsTheProgramsProviderAndNeedsTheLibrary)
{
    CryptoBoxPort& port = brindle::crypto_box();
    EXPECT_EQ(&port, static_cast<CryptoBoxPort*>(&cloud::crypto_box()));
    EXPECT_EQ(port.decrypt(port.encrypt("notes")), "notes");

    set_component_presence(true, false, true);
    EXPECT_EQ(error_of([&] { port.encrypt("x"); }), kCryptoMissingLibrary);
    EXPECT_EQ(error_of([&] { port.decrypt("x"); }), kCryptoMissingLibrary);
}

TEST_F(CryptoBoxTest, SingleBoxUnderConcurrentFirstUse)
{
    std::vector<std::thread> threads;
    std::vector<CryptoBox*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &cloud::crypto_box(); });
    for (auto& t : threads)
        t.join();
    for (CryptoBox* box : seen)
        EXPECT_EQ(box, seen.front());
}

TEST_F(CryptoBoxTest, KeyTextsNeverReachTheCrashLog)
{
    CryptoBox box;
    box.bind_account_key(QStringLiteral("bob"), QStringLiteral("hunter22"));
    write_bytes(data_file(".cloud_key"), "garbage-that-is-long-enough");
    CryptoBox reread;
    _log_note(QStringLiteral("marker"));
    const QByteArray log = read_bytes(data_file("crash.log"));
    EXPECT_FALSE(log.contains(box.device_key()));
    EXPECT_FALSE(log.contains(box.account_key().value_or("?")));
    EXPECT_FALSE(log.contains("hunter22"));
}

} // namespace
