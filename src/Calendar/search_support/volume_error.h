#pragma once
// A volume-level reader failed (open, journal query or read, enumeration):
// the callers take it as the cue to fall back to walking folders.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace brindle {

class VolumeError : public std::runtime_error {
public:
    VolumeError(const std::string& message, std::uint32_t code = 0) : std::runtime_error(message), code_(code) { }
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

} // namespace brindle
