#pragma once
// The status lines of the file-search page.
#include <QString>
#include <QStringList>

namespace brindle {

// "（类型：图片）" for positions 1..6 of file_type_options(), else "".
QString _type_filter_hint(int kind_index);
// "正在构建索引… 已扫描 1,234,567 个文件，已用 12.3 秒".
QString _build_progress_text(qint64 count, double seconds);
// "正在构建索引…已显示 N 条匹配结果（构建完成后自动补齐）".
QString _interim_status_text(int shown);
// "索引构建完成，已显示 N 条匹配结果（名称改完后自动补齐）": the index is
// whole while the list waits for a name being typed.
QString _held_for_edit_status_text(int shown);
// The final line of a query; `elapsed` above 0 adds the build time.
QString _final_status_text(qint64 total, int shown, const QString& hint, double elapsed);
// The final line of a refresh pass.
QString _refresh_done_text(qint64 total, int shown, const QString& hint);
// The line of a query that broke off on an error.
QString _filter_failed_text(const QString& why, int shown);
// The line of a query whose index build an error ended, with its cause.
QString _build_failed_text(const QString& cause, int shown);
// The line after a change the index could not take, with its cause.
QString _update_failed_text(const QString& cause, int shown);
// What follows a finished line after such a change.
QString _update_failed_note(const QString& cause);
// What follows a finished line while some of its roots are still being
// indexed: "（「/mnt/d」 仍在建立索引，其中的结果会陆续补上）"; "" for none.
QString _still_indexing_note(const QStringList& building_roots);

} // namespace brindle
