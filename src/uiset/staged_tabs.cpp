#include "uiset/staged_tabs.h"

#include "Calendar/core/crash_log.h"

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace brindle {
namespace {

QWidget* failure_page(const QString& text)
{
    auto* failure = new QLabel(text);
    failure->setObjectName(QStringLiteral("staged_page_failure"));
    failure->setWordWrap(true);
    failure->setAlignment(Qt::AlignCenter);
    return failure;
}

// The message of the failure being handled.
QString current_failure()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

} // namespace

StagedTabs::StagedTabs(QTabWidget* tabs, QString failure_text)
    : QObject(tabs), tabs_(tabs), failure_text_(std::move(failure_text))
{
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (started_)
            build(index, true);
    });
}

void StagedTabs::add(const QString& title, Builder build)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    slots_.push_back({std::move(build), holder, nullptr});
    tabs_->addTab(holder, title);
}

void StagedTabs::start()
{
    started_ = true;
    build(tabs_->currentIndex(), true);
    // The first step waits a turn more: the turn that shows the window then
    // ends before any step, and the window answers in between.
    if (pending() > 0)
        QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { build_next(); }); });
}

void StagedTabs::build_all()
{
    for (int i = 0; i < int(slots_.size()); ++i)
        build(i, true);
}

int StagedTabs::pending() const
{
    int waiting = 0;
    for (const Slot& slot : slots_)
        waiting += slot.polished ? 0 : 1;
    return waiting;
}

QWidget* StagedTabs::page(int index) const
{
    return index >= 0 && index < int(slots_.size()) ? slots_[size_t(index)].page : nullptr;
}

void StagedTabs::build(int index, bool whole)
{
    if (index < 0 || index >= int(slots_.size()))
        return;
    Slot& slot = slots_[size_t(index)];
    if (!slot.page) {
        QWidget* page = nullptr;
        try {
            page = slot.build();
        } catch (...) {
            _log_exc(QStringLiteral("StagedTabs.build:") + tabs_->tabText(index));
            page = failure_page(failure_text_ + current_failure());
        }
        slot.page = page;
        slot.parts = dynamic_cast<StagedPage*>(page);
        slot.holder->layout()->addWidget(page);
        if (!whole)
            return;
    }
    while (slot.parts) {
        bool more = false;
        try {
            more = slot.parts->build_step();
        } catch (...) {
            _log_exc(QStringLiteral("StagedTabs.build_step:") + tabs_->tabText(index));
            slot.holder->layout()->addWidget(failure_page(failure_text_ + current_failure()));
        }
        if (!more)
            slot.parts = nullptr;
        if (!whole)
            return;
    }
    if (!slot.polished) {
        // Its style is worked out now, not when the user first shows it.
        slot.page->ensurePolished();
        slot.polished = true;
    }
}

void StagedTabs::build_next()
{
    for (int i = 0; i < int(slots_.size()); ++i) {
        if (!slots_[size_t(i)].polished) {
            build(i, false);
            break;
        }
    }
    if (pending() > 0)
        QTimer::singleShot(0, this, [this] { build_next(); });
}

} // namespace brindle

#include "moc_staged_tabs.cpp"
