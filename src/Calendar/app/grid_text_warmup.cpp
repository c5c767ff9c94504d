#include "Calendar/app/grid_text_warmup.h"

#include "Calendar/app/prepared_text_cache.h"
#include "Calendar/app/warmup_thread.h"

#include <QHash>
#include <QImage>

#include <numeric>
#include <utility>

namespace brindle {

namespace {

// The formats a window's backing store paints in: with an alpha channel (a
// translucent window) and without (a platform that gives the window none).
constexpr QImage::Format kWarmupTargetFormats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32};

// Lets the main thread go on once the sizes are out, however laying out ended.
class SizesReadySignal {
public:
    explicit SizesReadySignal(std::latch& latch) : latch_(latch) {}
    ~SizesReadySignal() { signal(); }
    SizesReadySignal(const SizesReadySignal&) = delete;
    SizesReadySignal& operator=(const SizesReadySignal&) = delete;
    void signal()
    {
        if (!signalled_)
            latch_.count_down();
        signalled_ = true;
    }

private:
    std::latch& latch_;
    bool signalled_ = false;
};

} // namespace

GridTextWarmup::GridTextWarmup(std::vector<Line> lines)
    : lines_(std::move(lines)), results_(lines_.size()), first_of_(lines_.size())
{
    std::iota(first_of_.begin(), first_of_.end(), size_t(0));
    thread_ = std::make_unique<WarmupThread>([this] { run(); });
    if (!thread_->started())
        sizes_ready_.count_down();  // nothing is handed over; the cells lay their lines out themselves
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
    std::vector<QStaticText> glyphs(lines_.size());
    {
        SizesReadySignal ready(sizes_ready_);
        lay_out(glyphs);
    }
    draw(glyphs);
}

void GridTextWarmup::lay_out(std::vector<QStaticText>& glyphs)
{
    // A line shown in several cells is laid out once.
    QHash<std::pair<QString, QFont>, size_t> laid_out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (const auto found = laid_out.constFind({line.text, line.thread_font}); found != laid_out.constEnd()) {
            first_of_[i] = found.value();
            results_[i].size = results_[found.value()].size;
            continue;
        }
        PreparedTextCache::Glyphs g = PreparedTextCache::prepare(line.text, line.thread_font);
        glyphs[i] = std::move(g.text);
        results_[i].size = g.size;
        results_[i].thread_ink = std::move(g.ink);
        first_of_[i] = i;
        laid_out.insert({line.text, line.thread_font}, i);
    }
}

void GridTextWarmup::draw(const std::vector<QStaticText>& glyphs)
{
    // Each cell's colour and ground, drawn once per line.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const size_t first = first_of_[i];
        const Result& r = results_[first];
        if (!line.ground || !r.thread_ink)
            continue;
        for (const QImage::Format format : kWarmupTargetFormats)
            r.thread_ink->on_ground(glyphs[first], r.size, lines_[first].thread_font, line.color, *line.ground, format);
    }
}

void GridTextWarmup::hand_over_sizes(PreparedTextCache& cache)
{
    if (sizes_taken_)
        return;
    sizes_taken_ = true;
    sizes_ready_.wait();
    for (size_t i = 0; i < lines_.size(); ++i) {
        Result& r = results_[first_of_[i]];
        if (!r.thread_ink)
            continue;  // not laid out
        if (!r.ink)
            r.ink = std::make_shared<LineInk>();
        cache.adopt(lines_[i].text, lines_[i].font, r.size, r.ink);
    }
}

void GridTextWarmup::hand_over_pixels()
{
    thread_.reset();
    for (Result& r : results_)
        if (r.ink && r.thread_ink)
            r.ink->take(*r.thread_ink);
}

} // namespace brindle
