#include "brindle_cloud/update_settings.h"

#include "Calendar/core/json_values.h"
#include "brindle_cloud/cloud_config.h"

namespace brindle::cloud {

bool auto_update_enabled()
{
    const Json cfg = _load_cloud_config();
    const auto it = cfg.find("auto_update");
    if (it == cfg.end() || it->is_null())
        return true;
    return json_truthy(*it);
}

void set_auto_update_enabled(bool on)
{
    update_cloud_config([on](Json& cfg) { cfg["auto_update"] = on; });
}

void set_prompted_version(const QString& ver)
{
    update_cloud_config([&ver](Json& cfg) { cfg["prompted_version"] = ver.toStdString(); });
}

QString get_prompted_version()
{
    const Json cfg = _load_cloud_config();
    const auto it = cfg.find("prompted_version");
    if (it == cfg.end() || !json_truthy(*it))
        return {};
    return json_display_text(*it);
}

} // namespace brindle::cloud
