#pragma once
// A setting the user just changed, stored and saved; when config.json cannot
// be written the user is told that the change holds for this run only.
#include "Calendar/core/json_io.h"

#include <QString>

#include <string>

class QWidget;

namespace brindle {

class Config;

// Config::set, with a failed save logged and shown in a warning box (parent
// `parent`) that names the setting as `what`; repeated failures of one
// setting show the box once. True when the change was saved.
bool set_setting_or_tell(QWidget* parent, Config& config, const std::string& key, Json value, const QString& what);

// The box's text for a setting `what` whose save failed with `cause`.
QString setting_not_saved_text(const QString& what, const QString& cause);

} // namespace brindle
