#include "Calendar/app/prepared_text_cache.h"

#include <QTransform>

namespace brindle {

PreparedTextCache::Glyphs PreparedTextCache::prepare(const QString& text, const QFont& font)
{
    Glyphs g;
    g.text.setTextFormat(Qt::PlainText);
    g.text.setPerformanceHint(QStaticText::AggressiveCaching);
    g.text.setText(text);
    g.text.prepare(QTransform(), font);
    // The laid-out line's box, taller than the font's own line where a
    // fallback font draws some of the characters.
    g.size = g.text.size();
    g.ink = std::make_shared<LineInk>();
    return g;
}

PreparedTextCache::Glyphs PreparedTextCache::get(const QString& text, const QFont& font)
{
    Key key{text, font};
    if (const auto found = entries_.constFind(key); found != entries_.constEnd())
        return found.value();
    if (entries_.size() >= kMaxEntries)
        entries_.clear();
    Glyphs g = prepare(text, font);
    entries_.insert(std::move(key), g);
    return g;
}

} // namespace brindle
