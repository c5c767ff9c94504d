#pragma once
// The main window's holiday line after a refresh, whoever started it.
#include "Calendar/core/holiday_manager.h"
#include "net_ssl/http/fetch_failure_causes.h"

#include <QString>

namespace brindle {

// Why the run reached no source ("节假日更新失败：" and the causes the run's
// scope gathered); empty for a run that reached one or asked none.
QString holiday_failure_line(const HolidayRefreshReport& report, const FetchFailureCauses& causes);

} // namespace brindle
