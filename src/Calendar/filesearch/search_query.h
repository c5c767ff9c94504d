#pragma once
// The grammar of the search box: the text split at every run of Unicode
// white space (U+3000 included); a word naming an existing absolute folder
// or drive is a root, every other word a keyword (case and repeats kept).
#include "Calendar/search_support/path_policy.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace brindle {

struct ParsedQuery {
    QStringList roots;    // de-duplicated by normalised key, first form kept
    QStringList keywords; // as typed
};

QStringList _split_search_words(const QString& text);

// `default_roots` gives the roots when no word names one; `is_folder`, when
// given, looks whether a word names a folder.
ParsedQuery _parse_search_text(const QString& text, const std::function<QStringList()>& default_roots,
                               const PathPolicy::DirExists& is_folder = {});

} // namespace brindle
