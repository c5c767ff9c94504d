#pragma once
// Per-user sealing of small secrets (the key files): AES-256-GCM under a
// random master key kept in the user's own data folder with mode 0600, so a
// copied data folder alone does not yield the keys. A sealed text starts with
// the prefix "BCSEAL1:", which tells it apart from a bare key of earlier versions.
#include <QByteArray>
#include <QString>

#include <optional>

namespace brindle::cloud {

inline constexpr const char* kSealPrefix = "BCSEAL1:";

// The master key lives at $XDG_DATA_HOME (or ~/.local/share) +
// "/BrindleCalendar/seal.key". Tests point it at a private folder; empty
// restores the default.
void set_seal_master_key_path_override(const QString& path);

bool is_sealed(const QByteArray& stored);
// Throws std::runtime_error when the master key cannot be read or created.
QByteArray seal_text(const QByteArray& plain);
// nullopt when the text is not sealed, was sealed under another master key
// or is damaged.
std::optional<QByteArray> unseal_text(const QByteArray& stored);

} // namespace brindle::cloud
