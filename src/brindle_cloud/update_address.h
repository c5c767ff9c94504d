#pragma once
// Where an update comes from: the installer address the watcher may fetch
// without asking, and the hand-over of a download address to the browser.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle::cloud {

// True when the text starts with "http://" or "https://", any letter case.
bool is_web_address(const QString& text);

// From a version record: "installer_url", else "url", the first that is an
// http(s) address whose part before "?" does not end in ".zip"; trimmed,
// letter case kept. Empty text when neither qualifies (or for null).
QString _pick_update_url(const Json& info);

// Opens `url` (trimmed; download_page() when empty) in the default browser.
// False, with nothing opened, for an address that is not http(s), and when
// the desktop refuses it.
bool open_download_page(const QString& url = {});

} // namespace brindle::cloud
