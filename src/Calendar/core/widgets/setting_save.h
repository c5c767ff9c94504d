#pragma once
// A setting the user just changed, stored and saved; when its file cannot
// be written the user is told that the change holds for this run only.
#include "Calendar/core/json_io.h"

#include <QString>

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace brindle {

class Config;

// Config::set, with a failed save logged and shown in a warning box (parent
// `parent`) that names the setting as `what`; repeated failures of one
// setting show the box once. The files are written off the GUI thread
// (deferred_writes.h): false when the change failed at once, and `ended`,
// when given, hears on the GUI thread whether it reached its file, after the
// box on a failure.
bool set_setting_or_tell(QWidget* parent, Config& config, const std::string& key, Json value, const QString& what,
                         std::function<void(bool saved)> ended = {});

// The same for a change that `save` stores and writes itself (several keys,
// another settings file, a setter of the setting's owner); `key` tells the
// settings apart for the once-only box.
bool save_setting_or_tell(QWidget* parent, const std::string& key, const QString& what,
                          const std::function<void()>& save, std::function<void(bool saved)> ended = {});

// The writes of `save` handed off as above, with no box: `ended` hears on the
// GUI thread null once every file was written, else the first failure (before
// this returns, when `save` itself throws). For settings whose failure is told
// elsewhere (a page's own line, crash.log).
void save_setting_later(const std::function<void()>& save, std::function<void(std::exception_ptr error)> ended);

// The box's text for a setting `what` whose save failed with `error`.
QString setting_not_saved_text(const QString& what, const std::exception& error);

// Why the save failed, in words ("磁盘空间不足", "数据文件夹只读", ...).
QString setting_save_cause(const std::exception& error);

// One line for a page's status line: the setting `what` was not kept, why.
QString setting_not_saved_line(const QString& what, const std::exception& error);

} // namespace brindle
