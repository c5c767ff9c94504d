#pragma once
// The one failure of a calculator evaluation. The calculator shows every
// failure alike ("错误"); the message only says which character or name was
// outside the vocabulary, or what went wrong, for tests and debugging.
#include <stdexcept>
#include <string>

namespace brindle {

class CalcError : public std::runtime_error {
public:
    explicit CalcError(const std::string& what) : std::runtime_error(what) { }
};

} // namespace brindle
