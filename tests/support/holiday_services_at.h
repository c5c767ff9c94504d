#pragma once
// A holiday manager whose four services all lie at one test server, reached
// through the program's own transport.
#include "Calendar/core/holiday_manager.h"
#include "holiday_sources/online_holiday_sources.h"

#include <QString>
#include <memory>

namespace brindle::test {

inline std::shared_ptr<HolidayManager> holiday_manager_at(const QString& base)
{
    holiday_sources::HolidayEndpoints endpoints;
    endpoints.tencent_host = endpoints.holidaycn_raw_host = endpoints.baidu_host = endpoints.nager_host = base;
    endpoints.holidaycn_cdn_hosts = QStringList{base};
    return std::make_shared<HolidayManager>(HolidayManager::RefreshCallback(),
                                            std::make_shared<OnlineHolidaySources>(endpoints), holiday_http_get());
}

} // namespace brindle::test
