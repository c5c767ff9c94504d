#pragma once
// Disk cache of raw Tickvault answers, keyed by the full query URL: one file
// "<sha1 of the URL>.sc" per answer, holding an 8-byte little-endian double
// expiry (wall-clock seconds) and the body. Off until a folder is named.
// Entries appear whole: each is written to a temporary file in the folder
// and renamed over the old one, so concurrent readers never see a torn
// entry. Nothing here fails towards the caller: every failure is a miss or
// a write that did not happen. No lock is taken.
#include <optional>
#include <string>

namespace brindle::bt {

// Empty switches the cache off. The folder is made on demand.
void set_default_cache_dir(const std::string& dir);

// 40 lowercase hex digits of SHA-1 over the URL's bytes.
std::string _cache_key(const std::string& url);
// The entry's path (the folder created when missing), or nullopt.
std::optional<std::string> _cache_path(const std::string& url);
// The body of a fresh entry (an 8-byte entry is an empty hit); nullopt for
// a miss. An expired entry is deleted; a short one is left alone.
std::optional<std::string> _cache_get(const std::string& url);
// Stores a non-empty body with a lifetime of TICKVAULT_CACHE_TTL.
void _cache_put(const std::string& url, const std::string& raw);

} // namespace brindle::bt
