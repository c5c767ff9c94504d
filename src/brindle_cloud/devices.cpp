#include "brindle_cloud/devices.h"

#include "brindle_cloud/crypto/crypto_util.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/json_values.h"
#include "cloud_api/cloud_action_reply.h"
#include "cloud_api/cloud_api.h"

#include <QSysInfo>
#include <stdexcept>

namespace brindle::cloud {
namespace {

constexpr const char* kDeviceIdPrefix = "BCDEV1::"; // 8 bytes, fixed for all versions
const char* const kCannotUnbindCurrent = "不能解绑当前正在使用的设备。";

long long int_member(const Json& data, const char* key)
{
    return json_to_int_or_throw(member_or_null(object_or_empty(data), key));
}

} // namespace

QString device_key()
{
    const QByteArray digest = sha256(QByteArray(kDeviceIdPrefix) + crypto_box().device_key());
    return QString::fromLatin1(digest.toHex().left(32));
}

QString device_name()
{
    try {
        QString host = QSysInfo::machineHostName();
        if (host.isEmpty())
            host = QStringLiteral("未知设备");
        const std::u32string cps = host.toStdU32String();
        return cps.size() > 120 ? QString::fromStdU32String(cps.substr(0, 120)) : host;
    } catch (...) {
        return QStringLiteral("未知设备");
    }
}

std::optional<long long> device_register(const QString&)
{
    try {
        const Json data = cloud_api::call(
            "device_reg",
            Json{{"device_key", device_key().toStdString()}, {"device_name", device_name().toStdString()}});
        return int_member(data, "count");
    } catch (...) {
        return std::nullopt;
    }
}

Json device_list(const QString&)
{
    const Json data = cloud_api::call("device_list");
    if (!json_truthy(data))
        return Json::array();
    if (!data.is_array())
        throw std::runtime_error("云端返回的数据格式不正确");
    return data;
}

long long device_unbind(const QString& key, const QString&)
{
    const QString self = device_key();
    if (key == self)
        throw std::runtime_error(kCannotUnbindCurrent);
    try {
        const Json data =
            cloud_api::call("device_unbind", Json{{"key", key.toStdString()}, {"self_key", self.toStdString()}});
        return int_member(data, "deleted");
    } catch (const CloudError& error) {
        if (error.code() == "cannot_unbind_current")
            throw std::runtime_error(kCannotUnbindCurrent);
        throw std::runtime_error("解绑失败：" + std::string(error.what()));
    } catch (const std::exception& error) {
        throw std::runtime_error("解绑失败：" + std::string(error.what()));
    }
}

std::optional<long long> online_count(const QString&, int minutes)
{
    try {
        return int_member(cloud_api::call("online_count", Json{{"minutes", minutes}}), "count");
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace brindle::cloud
