#include "cloud_api/cloud_error.h"

namespace brindle {

const std::vector<std::pair<std::string, std::string>>& error_text()
{
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"no_token", "尚未登录（或登录已失效），请重新登录后再试。"},
        {"bad_token", "登录凭证无效，请重新登录。"},
        {"bad_format", "登录凭证无效，请重新登录。"},
        {"expired", "登录已过期，请重新登录。"},
        {"bad_sig", "登录凭证无效，请重新登录。"},
        {"revoked", "登录已在服务端失效，请重新登录。"},
        {"no_user", "账号不存在，请重新登录。"},
        {"no_account", "账号不存在，请先注册。"},
        {"bad_credentials", "账号或口令不正确。"},
        {"bad_old", "原口令不正确。"},
        {"exists", "该账号已被注册。"},
        {"password_too_short", "密码至少 8 位，请重新输入。"},
        {"missing", "请求缺少必要参数。"},
        {"cannot_unbind_current", "不能解绑当前正在使用的设备。"},
        {"backend_unavailable", "服务端暂时无法连接数据库，请稍后再试。"},
        {"backend_error", "服务端处理失败，请稍后再试。"},
        {"network", "网络不可用，请检查网络连接。"},
        {"timeout", "连接服务端超时，请稍后再试。"},
    };
    return table;
}

std::string error_text(const std::string& code)
{
    for (const auto& [key, text] : error_text()) {
        if (key == code)
            return text;
    }
    return {};
}

CloudError::CloudError(const std::string& code, std::optional<std::string> message, int status)
    : std::runtime_error(compose(code.empty() ? std::string("unknown") : code, message)),
      code_(code.empty() ? std::string("unknown") : code), status_(status), raw_(std::move(message))
{
}

std::string CloudError::compose(const std::string& code, const std::optional<std::string>& message)
{
    if (message && !message->empty())
        return *message;
    const std::string text = error_text(code);
    if (!text.empty())
        return text;
    return "云服务错误：" + code;
}

} // namespace brindle
