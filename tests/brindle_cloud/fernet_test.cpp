// Our Fernet tokens and key derivation checked against Debian's
// python3-cryptography, an independent implementation.
#include "cloud_fixture.h"

#include "brindle_cloud/crypto/fernet.h"
#include "brindle_cloud/crypto_box.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::run_python;

namespace {

const QString kDecrypt =
    QStringLiteral("import sys\nfrom cryptography.fernet import Fernet\n"
                   "sys.stdout.buffer.write(Fernet(sys.argv[1].encode()).decrypt(sys.argv[2].encode()))");
const QString kEncrypt =
    QStringLiteral("import sys\nfrom cryptography.fernet import Fernet\n"
                   "sys.stdout.buffer.write(Fernet(sys.argv[1].encode()).encrypt(bytes.fromhex(sys.argv[2])))");

TEST(FernetOracle, OurTokensOpenWithPythonAndTheirsWithOurs)
{
    const QByteArray key = Fernet::generate_key();
    ASSERT_EQ(key.size(), 44);
    const Fernet fernet(key);
    const QList<QByteArray> samples = {QByteArray(),
                                       QByteArray("x"),
                                       QByteArray(15, 'a'),
                                       QByteArray(16, 'b'),
                                       QByteArray("中文记事本 {\"k\": [1, 2]}"),
                                       QByteArray(5000, '\x01')};
    for (const QByteArray& plain : samples) {
        const QByteArray ours = fernet.encrypt(plain);
        EXPECT_EQ(run_python(kDecrypt, {QString::fromLatin1(key), QString::fromLatin1(ours)}), plain);
        const QByteArray theirs = run_python(kEncrypt, {QString::fromLatin1(key), QString::fromLatin1(plain.toHex())});
        EXPECT_EQ(fernet.decrypt(theirs), plain);
    }
}

TEST(FernetOracle, FixedTimeAndIvGiveTheReferenceBytes)
{
    const QByteArray key = Fernet::generate_key();
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain("hello fernet");
    const QByteArray theirs =
        run_python(QStringLiteral("import sys\nfrom cryptography.fernet import Fernet\n"
                                  "sys.stdout.buffer.write(Fernet(sys.argv[1].encode())._encrypt_from_parts("
                                  "b'hello fernet', 1700000000, bytes(range(16))))"),
                   {QString::fromLatin1(key)});
    EXPECT_EQ(Fernet(key).encrypt_at(plain, 1700000000, iv), theirs);
}

TEST(FernetOracle, TamperedAndForeignTokensAreRefused)
{
    const Fernet fernet(Fernet::generate_key());
    QByteArray token = fernet.encrypt("secret");
    EXPECT_THROW(Fernet(Fernet::generate_key()).decrypt(token), std::runtime_error);
    QByteArray raw = QByteArray::fromBase64(token, QByteArray::Base64UrlEncoding);
    raw[30] = static_cast<char>(raw[30] ^ 1);
    EXPECT_THROW(fernet.decrypt(raw.toBase64(QByteArray::Base64UrlEncoding)), std::runtime_error);
    EXPECT_THROW(fernet.decrypt("not a token"), std::runtime_error);
    EXPECT_THROW(fernet.decrypt(QByteArray()), std::runtime_error);
    EXPECT_THROW(Fernet("too short"), std::invalid_argument);
    EXPECT_THROW(Fernet(QByteArray(44, 'A').left(40)), std::invalid_argument);
}

TEST(FernetOracle, AccountKeyMatchesPythonPbkdf2)
{
    // The salt prefix is read back out of a derivation with an empty account.
    const struct {
        QString account;
        QString password;
    } cases[] = {{QStringLiteral("alice"), QStringLiteral("pass word 1")},
                 {QStringLiteral("Alice"), QStringLiteral("pass word 1")},
                 {QStringLiteral("张三"), QStringLiteral("密码密码密码密码")},
                 {QString(), QString()}};
    for (const auto& c : cases) {
        const QByteArray ours = _derive_account_key(c.account, c.password);
        const QByteArray theirs =
            run_python(QStringLiteral("import sys, hashlib, base64\n"
                                      "salt = b'BrindleCal-account-key::' + sys.argv[1].encode()\n"
                                      "dk = hashlib.pbkdf2_hmac('sha256', sys.argv[2].encode(), salt, 60000, 32)\n"
                                      "sys.stdout.write(base64.urlsafe_b64encode(dk).decode())"),
                       {c.account, c.password});
        EXPECT_EQ(ours, theirs) << c.account.toStdString();
        EXPECT_EQ(ours.size(), 44);
    }
    EXPECT_NE(_derive_account_key(QStringLiteral("alice"), QStringLiteral("x")),
              _derive_account_key(QStringLiteral("Alice"), QStringLiteral("x")));
}

} // namespace
