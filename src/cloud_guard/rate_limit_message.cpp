#include "cloud_guard/rate_limit_message.h"

#include <QStringList>
#include <cmath>

namespace brindle::cloud_guard {

QString _fmt_wait(double sec)
{
    const long long s = std::isfinite(sec) ? std::max(0LL, static_cast<long long>(sec)) : 0LL;
    const long long m = s / 60;
    const long long rest = s % 60;
    if (m && rest)
        return QStringLiteral("%1 分 %2 秒").arg(m).arg(rest);
    if (m)
        return QStringLiteral("%1 分钟").arg(m);
    return QStringLiteral("%1 秒").arg(rest);
}

QString build_message(const std::string& level, double wait, const RateStats& stat)
{
    const bool day = level == "day";
    const QString headline =
        day ? QStringLiteral("频次太高，等待1小时再操作") : QStringLiteral("频次太高，等待10分钟再操作");
    const QString status = day ? QStringLiteral("今日已累计上传 / 下载 %1 次，超过每日 20 次上限。").arg(stat.day)
                               : QStringLiteral("最近 1 小时已累计上传 / 下载 %1 次，达到 10 次上限。").arg(stat.hour);
    const QString rule = day ? QStringLiteral("此后每间隔 1 小时仅可操作 1 次，次日 0 点自动恢复自由操作。")
                             : QStringLiteral("此后每间隔 10 分钟仅可操作 1 次；静置满 1 小时后自动恢复自由操作。");
    const QStringList lines = {
        headline,
        QString(),
        QStringLiteral("当前状态：") + status,
        QStringLiteral("还需等待：") + _fmt_wait(wait),
        QStringLiteral("限流规则：") + rule,
        QString(),
        QStringLiteral("【为什么会有这个限制】"),
        QStringLiteral("云端备份由共享服务器承载，短时间内大量上传或下载会挤占带宽与数据库资源，"),
        QStringLiteral("既影响其他用户，也可能触发服务商限流导致备份失败。为防止恶意或误操作"),
        QStringLiteral("反复挤占资源，程序对所有手动云同步做了统一的频次保护。"),
        QString(),
        QStringLiteral("【计数口径】"),
        QStringLiteral("· 上传与下载合并计数，节日 / 任务 / 提醒 / 设置 / 记事本等所有页面共用同一计数；"),
        QStringLiteral("· 「1 小时」为向前滚动的 1 小时窗口，「一天」为本地自然日 00:00 起累计；"),
        QStringLiteral("· 只有实际执行成功的同步才计数，取消确认框或本次被拒绝均不计数。"),
        QString(),
        QStringLiteral("【不受影响的部分】"),
        QStringLiteral("· 股票回测工具的行情数据下载走行情通道，不占云备份资源，不受此限制；"),
        QStringLiteral("· 等待期间本地功能（日历、记事本编辑、文件工具等）可照常使用；"),
        QStringLiteral("· 已有的本地数据与云端备份都不会被删除。"),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace brindle::cloud_guard
