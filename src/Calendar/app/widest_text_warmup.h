#pragma once
// The widest of a list of texts in one font, as QFontMetrics::boundingRect
// gives it, measured on another core while the main thread builds the window.
// Font engines are per thread but load the same font files with the same
// settings, so the width is the one the main thread would get.
#include "Calendar/app/warmup_thread.h"

#include <QFont>
#include <QStringList>
#include <future>

namespace brindle {

class WidestTextWarmup : public WarmupThread {
public:
    WidestTextWarmup(const QFont& font, const QStringList& texts);

    const QFont& font() const { return font_; }
    const QStringList& texts() const { return texts_; }
    // Waits for the measurement; throws what made it fail.
    int widest() const { return widest_.get(); }

private:
    struct Job;
    WidestTextWarmup(Job job, const QFont& font, const QStringList& texts);

    QFont font_;
    QStringList texts_;
    std::shared_future<int> widest_;
};

} // namespace brindle
