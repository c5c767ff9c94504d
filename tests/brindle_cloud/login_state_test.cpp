#include "cloud_fixture.h"

#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_status.h"
#include "brindle_cloud/cloud_token.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::read_bytes;
using brindle::test::write_bytes;

namespace {

class LoginStateTest : public brindle::test::CloudFixture {
protected:
    QString config_path() const { return data_file("cloud_config.json"); }
    QString token_path() const { return data_file(".qx_token"); }
};

TEST_F(LoginStateTest, NoFileMeansLoggedOut)
{
    EXPECT_EQ(get_account(), QStringLiteral("default"));
    EXPECT_FALSE(is_logged_in());
    const LoginInfo info = get_login_info();
    EXPECT_EQ(info.account, QStringLiteral("default"));
    EXPECT_TRUE(info.username.isEmpty());
    EXPECT_TRUE(info.login_at.isEmpty());
    EXPECT_EQ(current_account_label(), QStringLiteral("default（未登录）"));
    ASSERT_TRUE(login_warning_text().has_value());
    EXPECT_TRUE(login_warning_text()->startsWith(QStringLiteral("当前尚未登录云端账号。\n\n")));
    EXPECT_TRUE(login_warning_text()->endsWith(QStringLiteral("是否仍以默认账号继续？")));
    EXPECT_FALSE(QFile::exists(config_path())) << "reading never writes";
}

TEST_F(LoginStateTest, OddFileContentsReadAsEmptyAndAreRewrittenAsObject)
{
    const char* contents[] = {
        "[]", "[1, 2]", "\"bob\"", "{not json", "null", "{\"account\": null}", "{\"account\": \"\"}"};
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        write_bytes(config_path(), text);
        EXPECT_FALSE(is_logged_in());
        set_account(QStringLiteral("bob"));
        EXPECT_EQ(Json::parse(read_bytes(config_path()).toStdString()), Json({{"account", "bob"}}));
        QDir(data_.path()).removeRecursively();
        QDir().mkpath(data_.path());
    }
}

TEST_F(LoginStateTest, UnreadableFileIsCopiedAsideBeforeReplacing)
{
    write_bytes(config_path(), "{broken");
    set_account(QStringLiteral("bob"));
    const QStringList aside = QDir(data_.path()).entryList({QStringLiteral("cloud_config.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read_bytes(data_file(aside.front())), QByteArray("{broken"));
}

TEST_F(LoginStateTest, LoginCacheKeepsOtherKeysAndWritesIndentedUtf8)
{
    write_bytes(config_path(), "{\"auto_update\": false, \"prompted_version\": \"1.0.3\"}");
    _save_login_info(QStringLiteral("alice"), QStringLiteral("爱丽丝"));
    const QByteArray bytes = read_bytes(config_path());
    EXPECT_TRUE(bytes.contains("\"username\": \"爱丽丝\"")) << "non-ASCII kept";
    EXPECT_TRUE(bytes.startsWith("{\r\n  \"auto_update\": false,"));
    const LoginInfo info = get_login_info();
    EXPECT_EQ(info.account, QStringLiteral("alice"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(info.login_at)
                    .hasMatch());
    EXPECT_TRUE(is_logged_in());
    EXPECT_EQ(current_account_label(), QStringLiteral("爱丽丝（已登录）"));
    EXPECT_FALSE(login_warning_text().has_value());

    _save_login_info(QStringLiteral("alice"), QString());
    EXPECT_EQ(current_account_label(), QStringLiteral("alice（已登录）"));

    _clear_login_info();
    EXPECT_EQ(Json::parse(read_bytes(config_path()).toStdString()),
              Json({{"auto_update", false}, {"prompted_version", "1.0.3"}}));
    set_account(QString());
    EXPECT_EQ(get_account(), QStringLiteral("default"));
}

TEST_F(LoginStateTest, StatusTextFollowsComponents)
{
    EXPECT_TRUE(cloud_available());
    EXPECT_EQ(cloud_status_text(), QStringLiteral("云端依赖就绪"));
    set_component_presence(false, true, true);
    EXPECT_FALSE(cloud_available());
    EXPECT_EQ(cloud_status_text(), QStringLiteral("缺少 cloud_api（云服务模块缺失）"));
    set_component_presence(true, false, true);
    EXPECT_FALSE(cloud_available());
    EXPECT_TRUE(cloud_status_text().contains(QStringLiteral("加密")));
}

TEST_F(LoginStateTest, TokenFileFormsAndExpiry)
{
    const long long now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        const char* name;
        std::string text;
        QString token;
        long long exp;
    };
    const Case cases[] = {
        {"blanks_no_expiry", R"({"token": "  abc \t", "exp": 0})", "abc", 0},
        {"expires_now", R"({"token": "abc", "exp": )" + std::to_string(now) + "}", "", 0},
        {"one_second_ahead", R"({"token": "abc", "exp": )" + std::to_string(now + 5) + "}", "abc", now + 5},
        {"no_exp", R"({"token": "abc", "account": "x"})", "abc", 0},
        {"exp_as_digits", R"({"token": "abc", "exp": ")" + std::to_string(now + 100) + "\"}", "abc", now + 100},
        {"list", "[1, 2]", "", 0},
        {"exp_word", R"({"token": "abc", "exp": "soon"})", "", 0},
        {"invalid", "{", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(token_path(), QByteArray::fromStdString(c.text));
        const auto [token, exp] = _cloud_token_load();
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(exp, c.exp);
        EXPECT_EQ(_qx_token_get(), c.token);
    }
    QFile::remove(token_path());
    EXPECT_EQ(_cloud_token_load(), std::make_pair(QString(), 0LL));
}

TEST_F(LoginStateTest, SavedTokenIsOneEscapedLineCreatedOwnerOnly)
{
    _cloud_token_save(QStringLiteral("tök"), 0);
    EXPECT_EQ(read_bytes(token_path()), QByteArray("{\"token\": \"t\\u00f6k\", \"exp\": 0}"));
    EXPECT_EQ(file_mode(token_path()), 0600);
}

TEST_F(LoginStateTest, ATokenFileThatCannotBeReadIsKeptAsideBeforeANewTokenIsSaved)
{
    write_bytes(token_path(), "{\"token\": \"tr");
    _cloud_token_save(QStringLiteral("new"), 0);
    const QStringList copies =
        QDir(data_.path()).entryList({QStringLiteral(".qx_token.corrupt-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read_bytes(data_file(copies[0])), QByteArray("{\"token\": \"tr"));
    EXPECT_EQ(_cloud_token_load().first, QStringLiteral("new"));

    // A file far past any token is not read, and kept aside the same way.
    write_bytes(token_path(), "{\"token\": \"big\", \"exp\": 0}" + QByteArray(1 << 20, ' '));
    EXPECT_TRUE(_cloud_token_load().first.isEmpty());
    _cloud_token_save(QStringLiteral("newer"), 0);
    EXPECT_EQ(QDir(data_.path()).entryList({QStringLiteral(".qx_token.corrupt-*")}, QDir::Files | QDir::Hidden).size(),
              2);
    EXPECT_EQ(_cloud_token_load().first, QStringLiteral("newer"));
}

TEST_F(LoginStateTest, AdoptionWithHooks)
{
    QString hook_token;
    long long hook_exp = -1;
    int cleared = 0;
    DownloadTokenHooks first;
    first.get = [] { return QString(); };
    register_download_token_hooks(first);
    DownloadTokenHooks second;
    second.set = [&](const QString& t, long long e) {
        hook_token = t;
        hook_exp = e;
    };
    second.clear = [&] { ++cleared; };
    register_download_token_hooks(second);
    EXPECT_TRUE(static_cast<bool>(_qx_token_hooks().get)) << "a later registration keeps earlier hooks";

    for (const Json& bad : {Json(), Json::array(), Json::object(), Json{{"token", "   "}}})
        EXPECT_FALSE(_adopt_cloud_token(bad)) << bad.dump();
    EXPECT_TRUE(_qx_token_get().isEmpty());
    EXPECT_THROW(_adopt_cloud_token(Json{{"token", "t"}, {"exp", "soon"}}), std::runtime_error);
    EXPECT_TRUE(_cloud_token_memory().isEmpty()) << "nothing stored before the failure";

    const long long exp = QDateTime::currentSecsSinceEpoch() + 600;
    EXPECT_TRUE(_adopt_cloud_token(Json{{"token", " fresh "}, {"exp", std::to_string(exp)}}));
    EXPECT_EQ(hook_token, QStringLiteral("fresh"));
    EXPECT_EQ(hook_exp, exp);
    EXPECT_EQ(Json::parse(read_bytes(token_path()).toStdString()), Json({{"token", "fresh"}, {"exp", exp}}));
    EXPECT_EQ(_qx_token_get(), QStringLiteral("fresh")) << "an empty hook falls back to memory";

    DownloadTokenHooks raising;
    raising.get = []() -> QString { throw std::runtime_error("engine"); };
    register_download_token_hooks(raising);
    EXPECT_EQ(_qx_token_get(), QStringLiteral("fresh"));

    _qx_clear_download_token();
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(QFile::exists(token_path()));
    EXPECT_TRUE(_qx_token_get().isEmpty());
    _qx_clear_download_token(); // no file: only memory and the hook
    EXPECT_EQ(cleared, 2);
}

TEST_F(LoginStateTest, TokenProblemTexts)
{
    EXPECT_FALSE(token_problem().has_value()) << "logged out";
    set_account(QStringLiteral("alice"));
    ASSERT_TRUE(token_problem().has_value());
    EXPECT_TRUE(token_problem()->contains(QStringLiteral("本地从未换发过令牌（登录状态是旧版本客户端留下的）")));
    EXPECT_TRUE(token_problem()->contains(QStringLiteral("账号「alice」")));
    write_bytes(token_path(), "{\"token\": \"old\", \"exp\": 5}");
    EXPECT_TRUE(token_problem()->startsWith(QStringLiteral("本地没有可用的云服务访问令牌：令牌文件存在但已过期。")));
    set_account(QStringLiteral("   "));
    EXPECT_TRUE(token_problem()->contains(QStringLiteral("账号「当前账号」")));
    _cloud_token_save(QStringLiteral("good"), 0);
    EXPECT_FALSE(token_problem().has_value());
}

TEST_F(LoginStateTest, LoadingSetsUpWithoutTouchingFiles)
{
    const QStringList before = QDir(data_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    load_cloud_module();
    EXPECT_EQ(QDir(data_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFile::exists(auto_update_dir()));
    EXPECT_EQ(cloud_module_names().size(), 5u);
    EXPECT_EQ(cloud_module_name("festivals"), QStringLiteral("自定义节日"));
    EXPECT_EQ(cloud_module_name("other"), QStringLiteral("other"));
    ASSERT_EQ(default_tutorials().size(), 5u);
    EXPECT_EQ(default_tutorials()[2].key, QStringLiteral("云服务中心"));
}

} // namespace
