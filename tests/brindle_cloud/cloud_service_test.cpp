// Account, device, storage and sync operations against the local fake service.
#include "cloud_fixture.h"
#include "fake_cloud_service.h"

#include "Calendar/core/data_paths.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_storage.h"
#include "brindle_cloud/cloud_token.h"
#include "brindle_cloud/cloud_transfer.h"
#include "brindle_cloud/crypto/fernet.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/devices.h"
#include "cloud_api/cloud_api.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::FakeCloudService;
using brindle::test::read_bytes;
using brindle::test::run_python;
using brindle::test::write_bytes;

namespace {

class CloudServiceTest : public brindle::test::CloudFixture {
protected:
    std::string error_of(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    FakeCloudService service_;
};

TEST_F(CloudServiceTest, RegisterLoginRenewLogout)
{
    const Json member =
        register_member(QStringLiteral("  alice "), QStringLiteral("password1"), QStringLiteral(" a@example.org "));
    EXPECT_EQ(member["username"], "alice (display)");
    EXPECT_TRUE(service_.has_account("alice"));
    const Json sent = Json::parse(service_.requests().back().body);
    EXPECT_EQ(sent,
              Json({{"account", "alice"}, {"password", "password1"}, {"email", "a@example.org"}, {"a", "register"}}));
    EXPECT_EQ(get_login_info().username, QStringLiteral("alice")) << "after registering, the name is the display name";
    EXPECT_EQ(cloud::crypto_box().account_key(), _derive_account_key("alice", "password1"));
    const QString first_token = _qx_token_get();
    EXPECT_FALSE(first_token.isEmpty());
    EXPECT_EQ(file_mode(data_file(".qx_token")), 0600);

    EXPECT_EQ(error_of([] { register_member("alice", "password2"); }),
              "用户名「alice」已被注册，请直接登录或换一个用户名。");

    // The token expires at the service; a fresh login renews it.
    service_.expire_all_tokens();
    EXPECT_FALSE(fetch_member().has_value());
    try {
        cloud_api::call("me");
        ADD_FAILURE();
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "expired");
        EXPECT_EQ(e.status(), 401);
        EXPECT_STREQ(e.what(), "登录已过期，请重新登录。");
    }
    login_member(QStringLiteral("alice"), QStringLiteral("password1"));
    EXPECT_NE(_qx_token_get(), first_token);
    EXPECT_EQ(get_login_info().username, QStringLiteral("alice (display)"));
    EXPECT_EQ(fetch_member().value_or(Json())["account"], "alice");
    EXPECT_FALSE(fetch_member(QStringLiteral("bob")).has_value());
    EXPECT_EQ(service_.device_count("alice"), 1) << "login records this device";
    EXPECT_EQ(service_.requests().back().header("X-QX-Token"), _qx_token_get().toStdString());

    logout();
    EXPECT_FALSE(is_logged_in());
    EXPECT_TRUE(_qx_token_get().isEmpty());
    EXPECT_FALSE(QFile::exists(data_file(".qx_token")));
    EXPECT_FALSE(QFile::exists(data_file(".cloud_dk")));
    EXPECT_FALSE(cloud::crypto_box().account_key().has_value());
    EXPECT_FALSE(fetch_member().has_value()) << "no token: the service refuses and we answer none";
}

TEST_F(CloudServiceTest, LoginFailuresKeepEverything)
{
    register_member("alice", "password1");
    logout();
    const QByteArray config = read_bytes(data_file("cloud_config.json"));
    EXPECT_EQ(error_of([] { login_member("bob", "whatever"); }), "账号「bob」不存在，请先在「注册」页注册。");
    EXPECT_EQ(error_of([] { login_member("alice", "wrong-pass"); }), "密码错误，请重新输入。");
    service_.fail_action("login", "backend_unavailable", 503);
    EXPECT_EQ(error_of([] { login_member("alice", "password1"); }), "登录失败：服务端暂时无法连接数据库，请稍后再试。");
    EXPECT_EQ(read_bytes(data_file("cloud_config.json")), config);
    EXPECT_FALSE(cloud::crypto_box().account_key().has_value());
    service_.clear_failures();

    // A failing device record does not fail the login.
    service_.fail_action("device_reg", "backend_error");
    EXPECT_NO_THROW(login_member("alice", "password1"));
    EXPECT_TRUE(is_logged_in());
}

TEST_F(CloudServiceTest, PasswordChange)
{
    register_member("alice", "password1");
    EXPECT_EQ(error_of([] { change_password("alice", "password1", "password1"); }), "新密码不能与旧密码相同");
    EXPECT_EQ(error_of([] { change_password("alice", "wrong-old", "password2"); }), "旧密码不正确");
    EXPECT_EQ(error_of([] { change_password("alice", "password1", "password2", QStringLiteral("password3")); }),
              "两次输入的密码不一致");
    const QByteArray before = cloud::crypto_box().encrypt("old key data");
    EXPECT_TRUE(change_password("alice", "password1", "password2"));
    EXPECT_EQ(service_.password_of("alice"), "password2");
    EXPECT_EQ(cloud::crypto_box().account_key(), _derive_account_key("alice", "password2"));
    EXPECT_EQ(error_of([&] { cloud::crypto_box().decrypt(before); }), kCryptoDecryptFailed);
    service_.fail_action("pwd_change", "bad_old", 403);
    EXPECT_EQ(error_of([] { change_password("alice", "password2", "password3"); }), "旧密码不正确");
}

TEST_F(CloudServiceTest, DevicesAndOnlineCount)
{
    register_member("alice", "password1");
    const QString self = device_key();
    EXPECT_EQ(self.size(), 32);
    EXPECT_EQ(self, self.toLower());
    EXPECT_EQ(device_key(), self);
    EXPECT_EQ(device_register(), std::optional<long long>(1));
    EXPECT_LE(device_name().toStdU32String().size(), 120u);
    const Json list = device_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["device_key"], self.toStdString());
    EXPECT_EQ(online_count(), std::optional<long long>(1));

    const size_t before = service_.actions().size();
    EXPECT_EQ(error_of([&] { device_unbind(self); }), "不能解绑当前正在使用的设备。");
    EXPECT_EQ(service_.actions().size(), before) << "refused locally";
    EXPECT_EQ(device_unbind(QStringLiteral("0123456789abcdef0123456789abcdef")), 0);
    service_.fail_action("device_unbind", "cannot_unbind_current");
    EXPECT_EQ(error_of([] { device_unbind("feedfeedfeedfeedfeedfeedfeedfeed"); }), "不能解绑当前正在使用的设备。");
    service_.fail_action("device_unbind", "no_token", 401);
    EXPECT_EQ(error_of([] { device_unbind("feedfeedfeedfeedfeedfeedfeedfeed"); }),
              "解绑失败：尚未登录（或登录已失效），请重新登录后再试。");
    // A failed read is told as one; only the service's own answer is empty.
    service_.fail_action("device_list", "backend_error");
    EXPECT_EQ(error_of([] { device_list(); }), "服务端处理失败，请稍后再试。");
    service_.fail_action("online_count", "backend_error");
    EXPECT_FALSE(online_count().has_value());
}

// Each of the five data sets goes up and comes back byte for byte.
TEST_F(CloudServiceTest, UploadThenDownloadEveryDataSet)
{
    register_member("alice", "password1");
    const std::vector<std::pair<QString, QStringList>> sets = {
        {"tasks", {tasks_file()}},
        {"reminders", {reminders_file()}},
        {"festivals", {custom_festivals_file()}},
        {"notepad", {notepad_file()}},
        {"settings", {config_file(), window_config_file(), file_search_settings_file(), file_manage_settings_file()}},
    };
    std::map<QString, QByteArray> originals;
    int n = 0;
    for (const auto& [module, paths] : sets) {
        for (const QString& path : paths) {
            QByteArray bytes = "{\r\n  \"名称\": \"" + QByteArray::number(++n) + "\"\r\n}";
            bytes.append(QByteArray(3000, static_cast<char>('a' + n)));
            bytes.append("\x00\xff\xfe", 3);
            write_bytes(path, bytes);
            originals[path] = bytes;
        }
    }
    for (const auto& [module, paths] : sets) {
        long long expected = 0;
        for (const QString& path : paths)
            expected += originals[path].size();
        EXPECT_EQ(cloud_upload(module, paths), expected) << module.toStdString();
        EXPECT_FALSE(service_.stored_payload("alice", module.toStdString()).empty());
    }
    for (const auto& [module, paths] : sets) {
        for (const QString& path : paths)
            write_bytes(path, "changed locally");
        const auto entries = cloud_download(module, paths);
        EXPECT_EQ(entries.size(), static_cast<size_t>(paths.size()));
        for (const QString& path : paths)
            EXPECT_EQ(read_bytes(path), originals[path]) << path.toStdString();
    }
    const QStringList leftovers = QDir(data_.path()).entryList({QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();

    // Storage queries see the five copies, largest first.
    const auto rows = cloud_usage_detail();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].module, QStringLiteral("settings"));
    EXPECT_EQ(rows[0].name, QStringLiteral("设置"));
    long long total = 0;
    for (const auto& row : rows)
        total += row.size;
    EXPECT_EQ(cloud_usage(), total);
    EXPECT_EQ(cloud_module_size("notepad"), static_cast<long long>(service_.stored_payload("alice", "notepad").size()));
    EXPECT_EQ(cloud_delete("notepad"), 1);
    EXPECT_EQ(cloud_delete("notepad"), 0);
    EXPECT_EQ(cloud_module_size("notepad"), 0);
    EXPECT_EQ(error_of([] { cloud_download("notepad", {notepad_file()}); }), "云端没有该模块的数据，请先上传。");
}

TEST_F(CloudServiceTest, StoredPayloadIsNestedBase64OfACompressedFernetToken)
{
    register_member("alice", "password1");
    write_bytes(tasks_file(), "[{\"title\": \"买菜\"}]");
    cloud_upload("tasks", {tasks_file(), data_file("missing.json")});
    const QByteArray payload = QByteArray::fromStdString(service_.stored_payload("alice", "tasks"));
    const QByteArray key = *cloud::crypto_box().account_key();
    // An independent reading: std base64 → Fernet → zstd frame → bundle JSON.
    const QByteArray plain =
        run_python(QStringLiteral("import sys, base64, subprocess\nfrom cryptography.fernet import Fernet\n"
                                  "token = base64.b64decode(sys.argv[2], validate=True)\n"
                                  "frame = Fernet(sys.argv[1].encode()).decrypt(token)\n"
                                  "assert frame[:4] == bytes.fromhex('28b52ffd')\n"
                                  "import tempfile\nwith tempfile.NamedTemporaryFile(suffix='.zst') as f:\n"
                                  "    f.write(frame); f.flush()\n"
                                  "    info = subprocess.run(['zstd', '-lv', f.name], capture_output=True).stdout\n"
                                  "assert b'Decompressed Size' in info, info\n"
                                  "sys.stdout.buffer.write(subprocess.run(['zstd', '-d', '-c'], input=frame, "
                                  "capture_output=True, check=True).stdout)"),
                   {QString::fromLatin1(key), QString::fromLatin1(payload)});
    EXPECT_EQ(plain,
              QByteArray("{\"v\": 1, \"files\": {\"tasks.json\": \"") + QByteArray("[{\"title\": \"买菜\"}]").toBase64()
                  + "\", \"missing.json\": \"W10=\"}}");
}

TEST_F(CloudServiceTest, AFileMissingAtUploadLeavesTheLocalFileAsItIs)
{
    register_member("alice", "password1");
    const QStringList settings = {config_file(), window_config_file(), file_search_settings_file(),
                                  file_manage_settings_file()};
    write_bytes(config_file(), "{\"a\": 1}");
    EXPECT_EQ(cloud_upload("settings", settings), 8 + 3 * 2); // three files packed as "[]"
    write_bytes(window_config_file(), "{\"geometry\": \"x\"}");
    QFile::remove(config_file());
    cloud_download("settings", settings);
    EXPECT_EQ(read_bytes(config_file()), QByteArray("{\"a\": 1}"));
    EXPECT_EQ(read_bytes(window_config_file()), QByteArray("{\"geometry\": \"x\"}"));
    EXPECT_FALSE(QFile::exists(file_search_settings_file()));
    EXPECT_FALSE(QFile::exists(file_manage_settings_file()));

    // Over a list of records the same entry still means "no records".
    QFile::remove(tasks_file());
    cloud_upload("tasks", {tasks_file()});
    write_bytes(tasks_file(), "[{\"id\": 1}]");
    cloud_download("tasks", {tasks_file()});
    EXPECT_EQ(read_bytes(tasks_file()), QByteArray("[]"));
    // Nor does it ever replace the encrypted notes.
    QFile::remove(notepad_file());
    cloud_upload("notepad", {notepad_file()});
    write_bytes(notepad_file(), "gAAAA-token-of-local-notes");
    cloud_download("notepad", {notepad_file()});
    EXPECT_EQ(read_bytes(notepad_file()), QByteArray("gAAAA-token-of-local-notes"));
}

TEST_F(CloudServiceTest, BundleEdgeCases)
{
    register_member("alice", "password1");
    EXPECT_EQ(cloud_upload("settings", {}), 0);
    EXPECT_TRUE(cloud_download("settings", {}).empty());

    QDir().mkpath(data_file("a"));
    QDir().mkpath(data_file("b"));
    write_bytes(data_file("a/config.json"), "first!");
    write_bytes(data_file("b/config.json"), "second");
    EXPECT_EQ(cloud_upload("settings", {data_file("a/config.json"), data_file("b/config.json")}), 12);
    write_bytes(config_file(), "local");
    write_bytes(data_file("untouched.json"), "keep");
    const auto entries = cloud_download("settings", {config_file(), data_file("untouched.json")});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(read_bytes(config_file()), QByteArray("second"));
    EXPECT_EQ(read_bytes(data_file("untouched.json")), QByteArray("keep"));

    // A copy stored by a client without compression still downloads.
    set_component_presence(true, true, false);
    write_bytes(tasks_file(), "[1]");
    cloud_upload("tasks", {tasks_file()});
    restore_component_presence();
    write_bytes(tasks_file(), "[2]");
    cloud_download("tasks", {tasks_file()});
    EXPECT_EQ(read_bytes(tasks_file()), QByteArray("[1]"));

    service_.fail_action("sync_put", "no_token", 401);
    EXPECT_EQ(error_of([&] { cloud_upload("tasks", {tasks_file()}); }),
              "上传到云端失败：尚未登录（或登录已失效），请重新登录后再试。");
    service_.fail_action("sync_get", "backend_error", 500);
    EXPECT_EQ(error_of([&] { cloud_download("tasks", {tasks_file()}); }),
              "从云端下载失败：服务端处理失败，请稍后再试。");
    service_.fail_action("sync_del", "no_token", 401);
    EXPECT_EQ(error_of([] { cloud_delete("tasks"); }),
              "删除云端数据失败：尚未登录（或登录已失效），请重新登录后再试。");
    service_.fail_action("sync_list", "backend_error");
    EXPECT_EQ(error_of([] { cloud_usage_detail(); }), "服务端处理失败，请稍后再试。");
    service_.fail_action("sync_total", "backend_error");
    EXPECT_EQ(cloud_usage(), 0);
}

TEST_F(CloudServiceTest, AnotherAccountsCopyDoesNotOpen)
{
    register_member("alice", "password1");
    write_bytes(tasks_file(), "[\"alice\"]");
    cloud_upload("tasks", {tasks_file()});
    const std::string payload = service_.stored_payload("alice", "tasks");
    logout();
    register_member("bob", "password1");
    cloud_api::call("sync_put", Json{{"module", "tasks"}, {"payload_b64", payload}});
    write_bytes(tasks_file(), "[\"bob\"]");
    EXPECT_EQ(error_of([] { cloud_download("tasks", {tasks_file()}); }), kCryptoDecryptFailed);
    EXPECT_EQ(read_bytes(tasks_file()), QByteArray("[\"bob\"]"));
}

TEST_F(CloudServiceTest, ConnectionTest)
{
    EXPECT_EQ(cloud_test_connection(), std::make_pair(true, QStringLiteral("连接成功（账号 ID ?）")));
    register_member("alice", "password1");
    EXPECT_EQ(cloud_test_connection(), std::make_pair(true, QStringLiteral("连接成功（账号 ID 42）")));
    set_component_presence(false, true, true);
    EXPECT_EQ(cloud_test_connection(), std::make_pair(false, QStringLiteral("缺少 cloud_api 模块")));
}

} // namespace
