#include "brindle_cloud/version_text.h"

#include <QChar>

namespace brindle::cloud {
namespace {

constexpr std::size_t kVersionParts = 4;

void push_version_run(VersionTuple& parts, std::string& run)
{
    const std::size_t first = run.find_first_not_of('0');
    parts.push_back(first == std::string::npos ? std::string("0") : run.substr(first));
    run.clear();
}

} // namespace

VersionTuple _ver_tuple(const QString& v)
{
    VersionTuple parts;
    std::string run;
    bool in_run = false;
    for (const char32_t code : v.toUcs4()) {
        if (parts.size() == kVersionParts)
            break;
        const int digit = QChar::isDigit(code) ? QChar::digitValue(code) : -1;
        if (digit >= 0 && digit <= 9) {
            run.push_back(static_cast<char>('0' + digit));
            in_run = true;
        } else if (in_run) {
            push_version_run(parts, run);
            in_run = false;
        }
    }
    if (in_run && parts.size() < kVersionParts)
        push_version_run(parts, run);
    return parts;
}

int compare_version_tuples(const VersionTuple& a, const VersionTuple& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Without leading zeros, the longer run is the larger number.
        if (a[i].size() != b[i].size())
            return a[i].size() < b[i].size() ? -1 : 1;
        if (const int c = a[i].compare(b[i]); c != 0)
            return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool is_newer_version(const QString& latest, const QString& current)
{
    const VersionTuple lt = _ver_tuple(latest);
    if (lt.empty())
        return false;
    return compare_version_tuples(lt, _ver_tuple(current)) > 0;
}

bool is_plain_version_text(const QString& v)
{
    if (v.isEmpty())
        return false;
    for (const QChar c : v) {
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

} // namespace brindle::cloud
