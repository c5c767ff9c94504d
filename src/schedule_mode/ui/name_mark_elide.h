#pragma once
// An entry of the timetable's lists that is a file's name followed by a mark
// of the program's own ("（文件缺失）", "（无法播放：…）"). The mark is held
// under NAME_MARK_ROLE; when the entry is too wide for its box, the mark is
// shortened and the name kept whole, so the user sees which file it is. Only
// a name wider than the box by itself loses its start, as any file name does,
// and keeps the mark's opening after it.
#include <QFontMetrics>
#include <QString>

namespace brindle::schedule_mode {

inline constexpr int NAME_MARK_ROLE = Qt::UserRole + 33;

// `text` as shown in `width` pixels; `mark` is its ending, or empty.
QString elide_keeping_name(const QFontMetrics& metrics, const QString& text, const QString& mark, int width);

} // namespace brindle::schedule_mode
