#include "brindle_cloud/cloud_module.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/crypto_box_port.h"
#include "Calendar/core/data_paths.h"
#include "brindle_cloud/cloud_token.h"
#include "brindle_cloud/crypto_box.h"
#include "cloud_api/cloud_api.h"

#include <QDir>
#include <atomic>
#include <stdexcept>

namespace brindle::cloud {
namespace {

struct Components {
    std::atomic<bool> cloud_api{true};
    std::atomic<bool> zstd{true};
};

Components& components()
{
    static Components flags;
    return flags;
}

} // namespace

bool has_cloud_api()
{
    return components().cloud_api.load();
}
bool has_zstd()
{
    return components().zstd.load();
}

void set_component_presence(bool cloud_api, bool crypto, bool zstd)
{
    components().cloud_api = cloud_api;
    set_crypto_presence(crypto);
    components().zstd = zstd;
}

void restore_component_presence()
{
    set_component_presence(true, true, true);
}

QString cloud_config_file()
{
    return data_file(QStringLiteral("cloud_config.json"));
}
QString _key_file()
{
    return data_file(QStringLiteral(".cloud_key"));
}
QString _dk_file()
{
    return data_file(QStringLiteral(".cloud_dk"));
}
QString _cloud_token_file()
{
    return data_file(QStringLiteral(".qx_token"));
}
QString auto_update_dir()
{
    return data_file(QStringLiteral("updates"));
}

QString download_page()
{
    const QString configured = qEnvironmentVariable("BRINDLECAL_DOWNLOAD_PAGE").trimmed();
    return configured.isEmpty() ? QStringLiteral("https://brindlecal.invalid/download") : configured;
}

const std::vector<NamedEntry>& cloud_module_names()
{
    static const std::vector<NamedEntry> names = {
        {QStringLiteral("tasks"), QStringLiteral("任务")},
        {QStringLiteral("reminders"), QStringLiteral("提醒")},
        {QStringLiteral("festivals"), QStringLiteral("自定义节日")},
        {QStringLiteral("notepad"), QStringLiteral("记事本")},
        {QStringLiteral("settings"), QStringLiteral("设置")},
    };
    return names;
}

QString cloud_module_name(const QString& key)
{
    for (const NamedEntry& entry : cloud_module_names()) {
        if (entry.key == key)
            return entry.text;
    }
    return key;
}

const std::vector<NamedEntry>& default_tutorials()
{
    static const std::vector<NamedEntry> tutorials = {
        {QStringLiteral("快速上手"),
         QStringLiteral("1. 主界面为月历，点击日期可查看当天任务与提醒。\n"
                        "2. 顶部「设置」菜单可进入 提醒管理 / 节日管理 / 任务管理 / 记事本管理。\n"
                        "3. 文件搜索页支持按目录或关键字检索本机文件。")},
        {QStringLiteral("数据备份与同步"),
         QStringLiteral("在 设置 / 节日 / 提醒 / 任务 / 记事本 管理窗口底部均有「上传 / 下载」按钮：\n"
                        "· 数据上传：将本地数据加密后覆盖保存到远程数据库，保护隐私。\n"
                        "· 数据下载：从远程数据库取回密文并解密，覆盖写回本地（请先上传）。")},
        {QStringLiteral("云服务中心"),
         QStringLiteral("在「设置 → 云服务中心」中可进入：会员中心 / 留言交流 / 使用教程 / 检查更新。\n"
                        "· 以上各模块的云端数据均保存在远程数据库中，登录同一账号即可在其他电脑上取回。")},
        {QStringLiteral("账号与密码（重要）"),
         QStringLiteral(
             "· 云端备份用「账号 + 密码」派生的密钥加密，服务端不保存明文密码。\n"
             "· 换电脑后：安装本程序 → 用同一账号登录 → 到各管理窗口点「数据下载」即可恢复。\n"
             "· 修改密码后，数据密钥会随新密码重新派生；建议改密后重新执行一次「数据上传」。\n"
             "· 忘记密码：目前只能在「留言交流」留言联系管理员重置；重置后若改过密码，旧的加密数据将无法解密。")},
        {QStringLiteral("检查更新与版本升级"),
         QStringLiteral("在「检查更新」页点「立即检查」：\n"
                        "· 服务器发布新版本时，「前往下载」按钮会启用并显示目标版本号。\n"
                        "· 点击后会用默认浏览器打开官网下载页；下载新版安装包后直接覆盖原程序即可完成升级。\n"
                        "· 覆盖安装不会影响你的任务、节日、记事与设置；已登录的云端数据也照旧。\n"
                        "· 更新过程中请勿断电；若下载中断，重新下载一次即可。")},
    };
    return tutorials;
}

const std::vector<std::pair<const char*, double>>& _size_units()
{
    static const std::vector<std::pair<const char*, double>> units = {
        {"B", 1.0}, {"KB", 1024.0}, {"MB", 1048576.0}, {"GB", 1073741824.0}};
    return units;
}

void load_cloud_module()
{
    const QString folder = data_dir();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create data folder " + folder.toStdString());
    if (has_cloud_api()) {
        try {
            cloud_api::set_token_getter([] { return _qx_token_get(); });
        } catch (const std::exception&) {
            // The client then sends no token; the service's refusal says why.
            _log_exc(QStringLiteral("load_cloud_module"));
        }
    }
    set_crypto_box_provider([]() -> CryptoBoxPort& { return crypto_box(); });
}

} // namespace brindle::cloud
