#include "brindle_cloud/cloud_storage.h"
#include "brindle_cloud/credentials.h"

#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;

namespace {

TEST(ValidateCredentials, Table)
{
    const QString forbidden = QStringLiteral("用户名不能包含空格或特殊符号（'\" \\ / ` ; %）");
    struct Case {
        QString name;
        QString password;
        std::optional<QString> confirm;
        bool for_register;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("x"), std::nullopt, true, QStringLiteral("请输入用户名")},
        {QStringLiteral(" \t　"), QStringLiteral("x"), std::nullopt, true, QStringLiteral("请输入用户名")},
        {QStringLiteral("  ab  "), QStringLiteral("password"), std::nullopt, true,
         QStringLiteral("用户名长度需为 3–32 个字符")},
        {QString(32, QChar(0x4E2D)), QStringLiteral("password"), std::nullopt, true, std::nullopt},
        {QString(33, QChar(0x4E2D)), QStringLiteral("password"), std::nullopt, true,
         QStringLiteral("用户名长度需为 3–32 个字符")},
        {QStringLiteral("😀😀😀"), QStringLiteral("password"), std::nullopt, true, std::nullopt},
        {QStringLiteral("a b c"), QStringLiteral("password"), std::nullopt, true, forbidden},
        {QStringLiteral("abc%"), QStringLiteral("password"), std::nullopt, true, forbidden},
        {QStringLiteral("ab;c"), QStringLiteral("password"), std::nullopt, true, forbidden},
        {QStringLiteral("ab\tc"), QStringLiteral("password"), std::nullopt, true, forbidden},
        {QStringLiteral("ab\\c"), QStringLiteral("password"), std::nullopt, true, forbidden},
        {QStringLiteral("alice"), QString(), std::nullopt, true, QStringLiteral("请输入密码")},
        {QStringLiteral("alice"), QStringLiteral("x"), std::nullopt, false, std::nullopt},
        {QStringLiteral("alice"), QStringLiteral("x"), std::nullopt, true, QStringLiteral("密码至少 8 位")},
        {QStringLiteral("alice"), QString(65, QLatin1Char('p')), std::nullopt, true,
         QStringLiteral("密码不能超过 64 位")},
        {QStringLiteral("alice"), QString(8, QLatin1Char(' ')), std::nullopt, true, std::nullopt},
        {QStringLiteral("alice"), QStringLiteral("password"), QStringLiteral("passw0rd"), true,
         QStringLiteral("两次输入的密码不一致")},
        {QStringLiteral("alice"), QStringLiteral("password"), QStringLiteral("password"), true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validate_credentials(c.name, c.password, c.confirm, c.for_register), c.expected)
            << c.name.toStdString() << " / " << c.password.toStdString();
}

TEST(FmtBytes, Table)
{
    const std::pair<Json, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1023.9, "1023 B"},
        {1024, "1KB"},
        {1152, "1.12KB"},
        {1536, "1.5KB"},
        {1048575, "1024KB"},
        {1048576, "1MB"},
        {1073741824LL, "1GB"},
        {5LL << 40, "5120GB"},
        {1LL << 50, "1.04858e+06GB"},
        {-5, "-5 B"},
        {"2048", "2KB"},
        {"abc", "abc"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(_fmt_bytes(n), QString::fromUtf8(text)) << n.dump();
}

} // namespace
