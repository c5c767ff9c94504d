#include "Calendar/app/prepared_text_cache.h"

#include <QTransform>

namespace brindle {

namespace {

QStaticText unprepared_static_text(const QString& text)
{
    QStaticText glyphs;
    glyphs.setTextFormat(Qt::PlainText);
    glyphs.setPerformanceHint(QStaticText::AggressiveCaching);
    glyphs.setText(text);
    return glyphs;
}

} // namespace

PreparedTextCache::Glyphs PreparedTextCache::prepare(const QString& text, const QFont& font)
{
    Glyphs g;
    g.text = unprepared_static_text(text);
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

void PreparedTextCache::adopt(const QString& text, const QFont& font, const QSizeF& size, std::shared_ptr<LineInk> ink)
{
    Key key{text, font};
    if (entries_.contains(key))
        return;
    if (entries_.size() >= kMaxEntries)
        entries_.clear();
    // Drawn unprepared, the glyphs are laid out in the painter's font, the
    // font they would have been prepared in.
    entries_.insert(std::move(key), Glyphs{unprepared_static_text(text), size, std::move(ink)});
}

} // namespace brindle
