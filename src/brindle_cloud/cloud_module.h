#pragma once
// The cloud module's presence flags, file paths, constants and tables, and its
// one-time set-up. Loading does no network access, reads no data file, derives
// no key and creates no Qt object; it only makes sure the data folder exists.
#include "brindle_cloud/crypto/crypto_presence.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace brindle::cloud {

// Optional components, settled once when the module loads (the encryption's
// flag is its own module's, has_crypto).
bool has_cloud_api();
bool has_zstd();
// Marks components absent (or present again), so the paths of a program
// built without one can run.
void set_component_presence(bool cloud_api, bool crypto, bool zstd);
void restore_component_presence();

// Files in the data folder (the main program's data_dir()).
QString cloud_config_file();
QString _key_file();         // the device key
QString _dk_file();          // the account key
QString _cloud_token_file(); // the access token, shared with the backtest engine
QString auto_update_dir();   // not created here

inline constexpr const char* APP_VERSION = "1.0.2";
inline constexpr const char* APP_PRODUCT = "calendar";
inline constexpr int _DK_ROUNDS = 60000;
inline constexpr int PASSWORD_MIN_LEN = 8;
inline const QByteArray _ZSTD_MAGIC = QByteArrayLiteral("\x28\xB5\x2F\xFD");
inline constexpr std::pair<int, int> AUTO_UPDATE_WINDOW{8, 17};

// The download page is a setting: BRINDLECAL_DOWNLOAD_PAGE, else the built-in address.
QString download_page();

struct NamedEntry {
    QString key;
    QString text;
};

// Data sets that can be synced, key → display name, in their order.
const std::vector<NamedEntry>& cloud_module_names();
QString cloud_module_name(const QString& key); // the key itself when unknown
// Built-in tutorials (title, body), listed before the service's own.
const std::vector<NamedEntry>& default_tutorials();
// Units of the size text, largest last.
const std::vector<std::pair<const char*, double>>& _size_units();

// Creates the data folder (throws std::runtime_error when it cannot), registers
// the access-token getter with the action client and installs the encryption
// box as the program's provider. Safe to call more than once.
void load_cloud_module();

} // namespace brindle::cloud
