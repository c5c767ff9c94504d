#include "schedule_mode/schedule_constants.h"

namespace brindle::schedule_mode {

const QStringList& weekdays()
{
    static const QStringList names{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};
    return names;
}

const QStringList& play_modes()
{
    static const QStringList modes{QStringLiteral("顺序播放"), QStringLiteral("单曲循环"), QStringLiteral("多曲循环")};
    return modes;
}

const QStringList& first_col_choices()
{
    static const QStringList choices{QStringLiteral("课程"), QStringLiteral("事项")};
    return choices;
}

const std::set<std::string>& audio_exts()
{
    static const std::set<std::string> exts{".m4a", ".aac", ".wav", ".mp3", ".flac", ".wma", ".ogg"};
    return exts;
}

const std::set<std::string>& video_exts()
{
    static const std::set<std::string> exts{".mp4", ".m4v", ".mov", ".avi", ".flv", ".wmv", ".mkv", ".ts"};
    return exts;
}

const std::set<std::string>& course_exts()
{
    static const std::set<std::string> exts = [] {
        std::set<std::string> all = audio_exts();
        all.insert(video_exts().begin(), video_exts().end());
        return all;
    }();
    return exts;
}

QStringList column_titles(const QString& first)
{
    QStringList titles{first};
    titles += weekdays();
    titles += QStringList{QStringLiteral("开始提醒"), QStringLiteral("结束提醒"), QStringLiteral("课程目录"),
                          QStringLiteral("课程列表"), QStringLiteral("播放进度"), QStringLiteral("播放模式"),
                          QStringLiteral("循环天数"), QStringLiteral("循环次数")};
    return titles;
}

} // namespace brindle::schedule_mode
