#include "holiday_sources/holiday_choices.h"

namespace brindle::holiday_sources {
namespace {

QStringList keys_of(const std::vector<Choice>& table)
{
    QStringList keys;
    for (const auto& [key, label] : table)
        keys << key;
    return keys;
}

QString label_in(const std::vector<Choice>& table, const QString& key)
{
    for (const auto& [k, label] : table) {
        if (k == key)
            return label;
    }
    return QString();
}

} // namespace

const std::vector<Choice>& auto_modes()
{
    static const std::vector<Choice> table{
        {QStringLiteral("monthly"), QStringLiteral("每月首次启动程序更新（默认，推荐）")},
        {QStringLiteral("weekly"), QStringLiteral("每周首次启动程序更新")},
        {QStringLiteral("startup"), QStringLiteral("每次启动程序都更新")},
        {QStringLiteral("off"), QStringLiteral("不自动更新（仅手动更新）")},
    };
    return table;
}

const std::vector<Choice>& sources()
{
    static const std::vector<Choice> table{
        {QStringLiteral("auto"), QStringLiteral("自动选择（推荐，失败自动切换其它源）")},
        {QStringLiteral("tencent"), QStringLiteral("腾讯/Timor · 节假日 API（免 key）")},
        {QStringLiteral("baidu"), QStringLiteral("百度 · 节假日日历（公开数据）")},
        {QStringLiteral("holidaycn"), QStringLiteral("国务院公告 · holiday-cn（CDN 镜像）")},
        {QStringLiteral("nager"), QStringLiteral("Nager.Date · 国际节假日（不含调休）")},
        {QStringLiteral("local"), QStringLiteral("仅本地缓存 / 内置数据（不联网）")},
    };
    return table;
}

const QStringList& auto_mode_keys()
{
    static const QStringList keys = keys_of(auto_modes());
    return keys;
}

const QStringList& source_keys()
{
    static const QStringList keys = keys_of(sources());
    return keys;
}

QString auto_mode_label(const QString& key)
{
    return label_in(auto_modes(), key);
}

QString source_label(const QString& key)
{
    if (key.isEmpty())
        return QStringLiteral("无");
    const QString label = label_in(sources(), key);
    return label.isEmpty() ? key : label;
}

QString source_note()
{
    return QStringList{
        QStringLiteral("数据源说明：以上均为第三方免费公开接口，不是百度 / 腾讯官方签约的 SLA 服务，"),
        QStringLiteral("随时可能改版或停服。选择「自动选择」时会依次尝试其它源；"),
        QStringLiteral("全部失败时程序自动使用上次成功的本地缓存与内置节假日数据，不影响日历显示。"),
        QStringLiteral("法定假日安排以国务院办公厅当年公告为准，重要日程请自行核对。"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace brindle::holiday_sources
