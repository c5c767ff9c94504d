#pragma once
// crash.log lines for files the players could not play: "无法播放 <path>：
// <reason>", with the back end's own text after it. A file that fails again
// and again (a timetable looping over it) is written once until another
// failure comes between. GUI thread.
#include <QString>

namespace brindle {

class MediaFailureLog {
public:
    void note(const QString& path, const QString& reason, const QString& detail);

private:
    QString last_;
};

} // namespace brindle
