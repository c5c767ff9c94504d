#pragma once
// Short texts about the cloud features for the login button, the sync and the
// account centre.
#include <QString>

#include <optional>

namespace brindle::cloud {

bool cloud_available();                      // action client and encryption both present
QString cloud_status_text();                 // one line naming what is missing
std::optional<QString> login_warning_text(); // nullopt when logged in
QString current_account_label();

} // namespace brindle::cloud
