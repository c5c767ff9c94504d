#include "Calendar/app/widest_text_warmup.h"

#include <QFontMetrics>

#include <algorithm>
#include <memory>

namespace brindle {

struct WidestTextWarmup::Job {
    std::function<void()> work;
    std::shared_future<int> widest;
};

namespace {

// The thread gets a font of its own: a font shared with the main thread
// would have its engines swapped back and forth between the two.
QFont font_of_its_own(const QFont& font)
{
    QFont own(font);
    const bool kerning = own.kerning();
    own.setKerning(!kerning);  // a change detaches the copy
    own.setKerning(kerning);
    return own;
}

} // namespace

WidestTextWarmup::WidestTextWarmup(const QFont& font, const QStringList& texts)
    : WidestTextWarmup(
          [&] {
              auto promise = std::make_shared<std::promise<int>>();
              Job job;
              job.widest = promise->get_future().share();
              job.work = [promise, font = font_of_its_own(font), texts] {
                  try {
                      const QFontMetrics metrics(font);
                      int widest = -1;
                      for (const QString& text : texts)
                          widest = std::max(widest, metrics.boundingRect(text).width());
                      promise->set_value(widest);
                  } catch (...) {
                      promise->set_exception(std::current_exception());
                  }
              };
              return job;
          }(),
          font, texts)
{
}

WidestTextWarmup::WidestTextWarmup(Job job, const QFont& font, const QStringList& texts)
    : WarmupThread(std::move(job.work))
    , font_(font)
    , texts_(texts)
    , widest_(std::move(job.widest))
{
}

} // namespace brindle
