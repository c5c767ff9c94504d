#include "Calendar/festivals/holiday_failure_line.h"

namespace brindle {

QString holiday_failure_line(const HolidayRefreshReport& report, const FetchFailureCauses& causes)
{
    if (report.reached_source || report.offline || report.stopped)
        return QString();
    return causes.after(QStringLiteral("节假日更新失败"));
}

} // namespace brindle
