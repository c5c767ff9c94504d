#pragma once
// One-line texts laid out for drawing, by text and font. Paging through
// months shows the same day numbers, lunar days, festival names and
// numbered weekly tasks again and again; laying a text out (shaping, font
// fallback) costs far more than drawing it. The cache holds about what two
// months show and is emptied whole when it outgrows that. GUI thread only;
// it must not outlive the application object (its owner is a window part).
// Each entry also keeps the line's pixels as drawn on flat grounds.
#include "Calendar/app/line_ink.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <memory>

namespace brindle {

class PreparedTextCache {
public:
    struct Glyphs {
        QStaticText text;
        QSizeF size; // the laid-out line's own size
        std::shared_ptr<LineInk> ink;
    };

    // `text` laid out in `font`, from the cache or prepared now.
    Glyphs get(const QString& text, const QFont& font);

    // `text` laid out in `font`, without a cache.
    static Glyphs prepare(const QString& text, const QFont& font);

    qsizetype size() const { return entries_.size(); }

    static constexpr qsizetype kMaxEntries = 600;

private:
    struct Key {
        QString text;
        QFont font;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept { return qHashMulti(seed, key.text, key.font); }

    QHash<Key, Glyphs> entries_;
};

} // namespace brindle
