#pragma once
// The error of a failed cloud action: the server's error code (or the client's
// own "network", "timeout", "bad_response", "unknown"), the HTTP status (0
// without a reply) and a Chinese message fit to show the user.
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

// Error code → default Chinese text, in the table's order.
const std::vector<std::pair<std::string, std::string>>& error_text();
// The table's text of `code`, empty when the table lacks it.
std::string error_text(const std::string& code);

class CloudError : public std::runtime_error {
public:
    explicit CloudError(const std::string& code, std::optional<std::string> message = std::nullopt, int status = 0);

    const std::string& code() const { return code_; }
    int status() const { return status_; }
    const std::optional<std::string>& raw() const { return raw_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    static std::string compose(const std::string& code, const std::optional<std::string>& message);

    std::string code_;
    int status_;
    std::optional<std::string> raw_;
};

} // namespace brindle
