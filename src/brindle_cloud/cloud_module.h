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
// flag is its own module's, HAS_CRYPTO).
bool HAS_CLOUD_API();
bool HAS_ZSTD();
// Lets tests run the paths of a program built without a component.
void override_components_for_test(bool cloud_api, bool crypto, bool zstd);
void restore_components_for_test();

// Files in the data folder (the main program's DATA_DIR).
QString CLOUD_CONFIG_FILE();
QString _KEY_FILE();         // the device key
QString _DK_FILE();          // the account key
QString _CLOUD_TOKEN_FILE(); // the access token, shared with the backtest engine
QString AUTO_UPDATE_DIR();   // not created here

inline constexpr const char* APP_VERSION = "1.0.2";
inline constexpr const char* APP_PRODUCT = "calendar";
inline constexpr int _DK_ROUNDS = 60000;
inline constexpr int PASSWORD_MIN_LEN = 8;
inline const QByteArray _ZSTD_MAGIC = QByteArrayLiteral("\x28\xB5\x2F\xFD");
inline constexpr std::pair<int, int> AUTO_UPDATE_WINDOW{8, 17};

// The download page is a setting: BRINDLECAL_DOWNLOAD_PAGE, else the built-in address.
QString DOWNLOAD_PAGE();

struct NamedEntry {
    QString key;
    QString text;
};

// Data sets that can be synced, key → display name, in their order.
const std::vector<NamedEntry>& CLOUD_MODULE_NAMES();
QString cloud_module_name(const QString& key);  // the key itself when unknown
// Built-in tutorials (title, body), listed before the service's own.
const std::vector<NamedEntry>& DEFAULT_TUTORIALS();
// Units of the size text, largest last.
const std::vector<std::pair<const char*, double>>& _SIZE_UNITS();

// Creates the data folder (throws std::runtime_error when it cannot), registers
// the access-token getter with the action client and installs the encryption
// box as the program's provider. Safe to call more than once.
void load_cloud_module();

} // namespace brindle::cloud
