#include "brindle_cloud/cloud_status.h"

#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"

namespace brindle::cloud {

bool cloud_available()
{
    return has_cloud_api() && has_crypto();
}

QString cloud_status_text()
{
    if (!has_cloud_api())
        return QStringLiteral("缺少 cloud_api（云服务模块缺失）");
    if (!has_crypto())
        return QStringLiteral("缺少加密库 OpenSSL（Fernet 加密不可用），请安装后重试");
    return QStringLiteral("云端依赖就绪");
}

std::optional<QString> login_warning_text()
{
    if (is_logged_in())
        return std::nullopt;
    return QStringLiteral(
        "当前尚未登录云端账号。\n\n未登录时数据会存放在本机默认账号（default）下，且使用「设备密钥」加密，"
        "换电脑后将无法凭账号恢复。\n\n建议先到「设置 → 云服务中心 → 会员中心」注册并登录。\n\n"
        "是否仍以默认账号继续？");
}

QString current_account_label()
{
    if (!is_logged_in())
        return QStringLiteral("default（未登录）");
    const LoginInfo info = get_login_info();
    return QStringLiteral("%1（已登录）").arg(info.username.isEmpty() ? info.account : info.username);
}

} // namespace brindle::cloud
