#include "Calendar/app/grid_text_warmup.h"

#include "Calendar/app/prepared_text_cache.h"
#include "Calendar/app/warmup_thread.h"

#include <QHash>
#include <QImage>
#include <QStaticText>

#include <utility>

namespace brindle {

namespace {

// The formats a window's backing store paints in: with an alpha channel (a
// translucent window) and without (a platform that gives the window none).
constexpr QImage::Format kWarmupTargetFormats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32};

} // namespace

GridTextWarmup::GridTextWarmup(std::vector<Line> lines)
    : lines_(std::move(lines)), results_(lines_.size())
{
    thread_ = std::make_unique<WarmupThread>([this] { run(); });
}

GridTextWarmup::~GridTextWarmup() = default;

std::optional<QFont> GridTextWarmup::unshared_resolve(const QFont& font, const QFont& base)
{
    QFont own = font.resolve(base);
    if (own.isCopyOf(font) || own.isCopyOf(base))
        return std::nullopt;
    return own;
}

void GridTextWarmup::run()
{
    // A line shown in several cells is laid out once; each cell's colour
    // and ground is drawn once.
    QHash<std::pair<QString, QFont>, size_t> laid_out;
    std::vector<QStaticText> glyphs(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        size_t first = i;
        if (const auto found = laid_out.constFind({line.text, line.thread_font}); found != laid_out.constEnd()) {
            first = found.value();
            results_[i] = results_[first];
        } else {
            PreparedTextCache::Glyphs g = PreparedTextCache::prepare(line.text, line.thread_font);
            glyphs[i] = std::move(g.text);
            results_[i] = {g.size, std::move(g.ink)};
            laid_out.insert({line.text, line.thread_font}, i);
        }
        if (!line.ground)
            continue;
        const Result& r = results_[first];
        for (const QImage::Format format : kWarmupTargetFormats)
            r.ink->on_ground(glyphs[first], r.size, lines_[first].thread_font, line.color, *line.ground, format);
    }
}

void GridTextWarmup::hand_over(PreparedTextCache& cache)
{
    thread_.reset();
    for (size_t i = 0; i < lines_.size(); ++i)
        if (results_[i].ink)
            cache.adopt(lines_[i].text, lines_[i].font, results_[i].size, results_[i].ink);
}

} // namespace brindle
