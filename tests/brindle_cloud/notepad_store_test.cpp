// The notes file store of the main program encrypts through the real box once
// the cloud module is set up.
#include "cloud_fixture.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/notepad_disk_store.h"
#include "brindle_cloud/crypto_box.h"

#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::run_python;

namespace {

class NotepadStoreTest : public brindle::test::CloudFixture { };

TEST_F(NotepadStoreTest, NotesFileIsAFernetTokenOfTheDeviceKeyThenTheAccountKey)
{
    const Json notes = Json::array({Json{{"id", 1}, {"title", "购物"}, {"content", "牛奶"}}});
    ASSERT_FALSE(notepad_disk_write(notes).has_value());
    const QByteArray token = read_bytes(notepad_file());
    const QByteArray plain = run_python(
        QStringLiteral("import sys\nfrom cryptography.fernet import Fernet\n"
                       "sys.stdout.buffer.write(Fernet(sys.argv[1].encode()).decrypt(sys.argv[2].encode()))"),
        {QString::fromLatin1(cloud::crypto_box().device_key()), QString::fromLatin1(token)});
    EXPECT_EQ(plain, QByteArray("[{\"id\": 1, \"title\": \"购物\", \"content\": \"牛奶\"}]"));

    cloud::crypto_box().bind_account_key(QStringLiteral("alice"), QStringLiteral("password1"));
    EXPECT_EQ(notepad_disk_read().notes, notes) << "written before the login, still opens after it";
    ASSERT_FALSE(notepad_disk_write(notes).has_value());
    cloud::crypto_box().clear_account_key();
    EXPECT_FALSE(notepad_disk_read().notes.has_value()) << "the account's file stays closed after logout";
}

} // namespace
