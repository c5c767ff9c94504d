#include "brindle_cloud/cloud_storage.h"

#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/json_values.h"
#include "cloud_api/cloud_action_reply.h"
#include "cloud_api/cloud_api.h"

#include <cmath>
#include <charconv>
#include <stdexcept>

namespace brindle::cloud {
namespace {

long long size_of(const Json& data)
{
    return json_to_int_or_throw(member_or_null(object_or_empty(data), "size"));
}

} // namespace

long long cloud_module_size(const QString& module, const QString&)
{
    try {
        return size_of(cloud_api::call("sync_module_size", Json{{"module", module.toStdString()}}));
    } catch (...) {
        return 0;
    }
}

long long cloud_usage(const QString&)
{
    try {
        return size_of(cloud_api::call("sync_total"));
    } catch (...) {
        return 0;
    }
}

std::vector<CloudUsageRow> cloud_usage_detail(const QString&)
{
    const Json rows = cloud_api::call("sync_list");
    std::vector<CloudUsageRow> result;
    if (!json_truthy(rows))
        return result;
    if (!rows.is_array())
        throw std::runtime_error("云端返回的数据格式不正确");
    for (const Json& row : rows) {
        if (!row.is_object())
            throw std::runtime_error("云端返回的数据格式不正确");
        CloudUsageRow item;
        const Json module = member_or_null(row, "module");
        if (json_truthy(module))
            item.module = module.is_string() ? QString::fromStdString(module.get<std::string>())
                                             : QString::fromStdString(dump_json(module, JsonFormat::compact(false)));
        item.name = item.module.isEmpty() ? QString() : cloud_module_name(item.module);
        item.size = json_to_int_or_throw(member_or_null(row, "size"));
        const Json updated = member_or_null(row, "updated_at");
        item.updated_at = json_truthy(updated) ? updated : Json();
        result.push_back(std::move(item));
    }
    return result;
}

long long cloud_delete(const QString& module, const QString&)
{
    try {
        const Json data = cloud_api::call("sync_del", Json{{"module", module.toStdString()}});
        return json_to_int_or_throw(member_or_null(object_or_empty(data), "deleted"));
    } catch (const std::exception& error) {
        throw std::runtime_error("删除云端数据失败：" + std::string(error.what()));
    }
}

QString _fmt_bytes(double n)
{
    const auto& units = _size_units();
    for (auto it = units.rbegin(); it != units.rend() && it->second > 1.0; ++it) {
        if (n >= it->second) {
            // Round the exact quotient to two places (ties to even), then print
            // it the short way: 1.12KB, 2MB, 1.04858e+06GB.
            char fixed[64];
            auto end = std::to_chars(fixed, fixed + sizeof fixed, n / it->second, std::chars_format::fixed, 2).ptr;
            double rounded = 0.0;
            std::from_chars(fixed, end, rounded);
            char shortest[64];
            end = std::to_chars(shortest, shortest + sizeof shortest, rounded, std::chars_format::general, 6).ptr;
            *end = '\0';
            return QString::fromLatin1(shortest) + QLatin1String(it->first);
        }
    }
    if (!std::isfinite(n))
        return QString::number(n);
    return QStringLiteral("%1 B").arg(static_cast<long long>(std::trunc(n)));
}

QString _fmt_bytes(const Json& n)
{
    if (n.is_number())
        return _fmt_bytes(n.get<double>());
    if (n.is_string()) {
        const QString text = QString::fromStdString(n.get<std::string>());
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? _fmt_bytes(value) : text;
    }
    return QString::fromStdString(dump_json(n, JsonFormat::compact(false)));
}

} // namespace brindle::cloud
