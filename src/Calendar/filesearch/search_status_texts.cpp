#include "Calendar/filesearch/search_status_texts.h"

#include "Calendar/search_support/search_constants.h"
#include "search/index_failure_text.h"

namespace brindle {

QString _type_filter_hint(int kind_index)
{
    if (kind_index <= 0 || kind_index >= file_type_options().size())
        return {};
    return QStringLiteral("（类型：%1）").arg(file_type_options().at(kind_index));
}

QString _build_progress_text(qint64 count, double seconds)
{
    QString digits = QString::number(count < 0 ? -count : count);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    if (count < 0)
        digits.prepend(QLatin1Char('-'));
    return QStringLiteral("正在构建索引… 已扫描 %1 个文件，已用 %2 秒").arg(digits, QString::number(seconds, 'f', 1));
}

QString _interim_status_text(int shown)
{
    return QStringLiteral("正在构建索引…已显示 %1 条匹配结果（构建完成后自动补齐）").arg(shown);
}

QString _held_for_edit_status_text(int shown)
{
    return QStringLiteral("索引构建完成，已显示 %1 条匹配结果（名称改完后自动补齐）").arg(shown);
}

QString _final_status_text(qint64 total, int shown, const QString& hint, double elapsed)
{
    QString text = QStringLiteral("搜索完成，共 %1 条结果%2").arg(total).arg(hint);
    if (elapsed > 0)
        text += QStringLiteral("（索引构建耗时 %1 秒）").arg(QString::number(elapsed, 'f', 2));
    if (total > shown)
        text += QStringLiteral("（为保护内存仅显示前 %1 条，请用更精确的关键字缩小范围）").arg(shown);
    return text;
}

QString _refresh_done_text(qint64 total, int shown, const QString& hint)
{
    QString text = QStringLiteral("搜索完成(已更新)，共 %1 条结果%2").arg(total).arg(hint);
    if (total > shown)
        text += QStringLiteral("（仅显示前 %1 条）").arg(shown);
    return text;
}

QString _filter_failed_text(const QString& why, int shown)
{
    return QStringLiteral(
               "搜索出错：读取文件索引失败（%1），已显示的 %2 条结果可能不完整。可重试，或在设置中重建索引。")
        .arg(why)
        .arg(shown);
}

namespace {

// A read-only disk takes no build: the next search cannot mend it.
bool rebuild_follows(const QString& cause)
{
    return cause != index_read_only_cause();
}

} // namespace

QString _build_failed_text(const QString& cause, int shown)
{
    if (!rebuild_follows(cause))
        return QStringLiteral("建立索引失败：%1。已显示的 %2 条结果可能不完整。").arg(cause).arg(shown);
    return QStringLiteral("建立索引失败：%1。已显示的 %2 条结果可能不完整，再次搜索会重新建立索引。")
        .arg(cause)
        .arg(shown);
}

QString _update_failed_text(const QString& cause, int shown)
{
    if (!rebuild_follows(cause))
        return QStringLiteral("更新索引失败：%1。已显示的 %2 条结果可能不是最新的。").arg(cause).arg(shown);
    return QStringLiteral("更新索引失败：%1。已显示的 %2 条结果可能不是最新的，再次搜索会重新建立索引。")
        .arg(cause)
        .arg(shown);
}

QString _update_failed_note(const QString& cause)
{
    if (!rebuild_follows(cause))
        return QStringLiteral("（更新索引失败：%1，结果可能不是最新的）").arg(cause);
    return QStringLiteral("（更新索引失败：%1，结果可能不是最新的，再次搜索会重新建立索引）").arg(cause);
}

QString _still_indexing_note(const QStringList& building_roots)
{
    if (building_roots.isEmpty())
        return {};
    QStringList named;
    for (const QString& r : building_roots)
        named << QStringLiteral("「%1」").arg(r);
    return QStringLiteral("（%1 仍在建立索引，其中的结果会陆续补上）").arg(named.join(QStringLiteral("、")));
}

} // namespace brindle
