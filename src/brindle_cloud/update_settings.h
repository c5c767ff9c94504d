#pragma once
// The two update settings of cloud_config.json: the auto-update switch
// ("auto_update", on when absent) and the version whose install prompt was
// last shown ("prompted_version"). Each setter is one serialised
// read-modify-write of the file, so other keys (the login cache) survive.
#include <QString>

namespace brindle::cloud {

bool auto_update_enabled();
// Both throw when cloud_config.json cannot be written.
void set_auto_update_enabled(bool on);

// Empty text stores empty text.
void set_prompted_version(const QString& ver);
// Empty text when the key is absent, null or empty.
QString get_prompted_version();

} // namespace brindle::cloud
