#include "brindle_cloud/credentials.h"

#include "brindle_cloud/cloud_module.h"

namespace brindle::cloud {
namespace {

bool is_unicode_space(char32_t c)
{
    // QChar::isSpace plus the information separators U+001C–U+001F.
    return (c >= 0x1C && c <= 0x1F) || QChar::isSpace(c);
}

} // namespace

QString trim_unicode(const QString& text)
{
    const std::u32string cps = text.toStdU32String();
    size_t begin = 0;
    size_t end = cps.size();
    while (begin < end && is_unicode_space(cps[begin]))
        ++begin;
    while (end > begin && is_unicode_space(cps[end - 1]))
        --end;
    return QString::fromStdU32String(cps.substr(begin, end - begin));
}

qsizetype code_point_count(const QString& text)
{
    return static_cast<qsizetype>(text.toStdU32String().size());
}

std::optional<QString> validate_credentials(const QString& username, const QString& password,
                                            const std::optional<QString>& confirm, bool for_register)
{
    const QString name = trim_unicode(username);
    if (name.isEmpty())
        return QStringLiteral("请输入用户名");
    const qsizetype length = code_point_count(name);
    if (length < 3 || length > 32)
        return QStringLiteral("用户名长度需为 3–32 个字符");
    static const QString forbidden = QStringLiteral(" '\"/\\`;%\n\r\t");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("用户名不能包含空格或特殊符号（'\" \\ / ` ; %）");
    }
    if (password.isEmpty())
        return QStringLiteral("请输入密码");
    if (!for_register)
        return std::nullopt;
    const qsizetype pw_length = code_point_count(password);
    if (pw_length < PASSWORD_MIN_LEN)
        return QStringLiteral("密码至少 %1 位").arg(PASSWORD_MIN_LEN);
    if (pw_length > 64)
        return QStringLiteral("密码不能超过 64 位");
    if (confirm && *confirm != password)
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

} // namespace brindle::cloud
