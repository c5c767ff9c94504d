#pragma once
// Version texts compared by the numbers they hold, never as text: "1.0.10"
// is newer than "1.0.9", "1.01" equals "1.1", and a run of any length of
// digits (full-width ones included) compares by its value.
#include <QString>

#include <string>
#include <vector>

namespace brindle::cloud {

// The first four maximal digit runs of a version text, each as its decimal
// value written in ASCII digits without leading zeros ("0" for zero).
using VersionTuple = std::vector<std::string>;

VersionTuple _ver_tuple(const QString& v);
// <0, 0, >0: element by element, the first difference decides; a tuple that
// begins another is the smaller one.
int compare_version_tuples(const VersionTuple& a, const VersionTuple& b);
// A version without digits is never newer; any version with digits is newer
// than one without.
bool is_newer_version(const QString& latest, const QString& current);

// True for a non-empty text of the ASCII digits 0-9 and dots only: the only
// version texts that may become part of a file name.
bool is_plain_version_text(const QString& v);

} // namespace brindle::cloud
