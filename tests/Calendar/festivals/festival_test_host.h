#pragma once
// A main window stand-in for the festival dialogs: a real festival manager
// and holiday manager on a temporary data folder, a deferral queue that runs
// when told, and a record of grid redraws and cloud requests. Dialog runs go
// to a script of answers, one per dialog in the order they open.
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/festivals/festival_host.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace brindle::test {

struct CloudCall {
    QString mode, module;
    QStringList files;
    std::function<void()> reload_fn, refresh_ui;
};

class FakeFestivalHost : public FestivalHost {
public:
    FakeFestivalHost() : festivals_(std::make_unique<CustomFestivalManager>()) { }

    QWidget* main_window() override { return &window_; }
    CustomFestivalManager& festival_manager() override { return *festivals_; }
    std::shared_ptr<HolidayManager> holiday_manager() override { return holidays_; }
    void refresh_calendar() override { ++redraws_; }
    bool defer(int ms, std::function<void()> fn, const QString& key) override
    {
        if (refuse_defer_)
            return false;
        if (ms != 0)
            ADD_FAILURE() << "unexpected delay " << ms;
        pending_[key] = std::move(fn);
        return true;
    }
    void cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                    std::function<void()> reload_fn, std::function<void()> refresh_ui) override
    {
        cloud_calls_.push_back({mode, module, files, std::move(reload_fn), std::move(refresh_ui)});
    }

    // Runs what is due, the way the queue's timer does: taken out first.
    void run_deferred()
    {
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& [key, fn] : due)
            fn();
    }

    TempDataDir data_;
    QWidget window_;
    std::unique_ptr<CustomFestivalManager> festivals_;
    std::shared_ptr<HolidayManager> holidays_;
    int redraws_ = 0;
    bool refuse_defer_ = false;
    std::map<QString, std::function<void()>> pending_;
    std::vector<CloudCall> cloud_calls_;
};

// Answers the dialogs in the order they open; a dialog without an answer
// left fails the test and is rejected.
class DialogScript {
public:
    using Answer = std::function<void(QDialog&)>;

    DialogScript()
    {
        set_dialog_answer_hook([this](QDialog& d) {
            ++opened_;
            titles_.push_back(d.windowTitle());
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected dialog: " << d.windowTitle().toStdString();
                d.reject();
                return;
            }
            Answer a = std::move(answers_.front());
            answers_.pop_front();
            a(d);
            if (d.isVisible())
                d.hide();
        });
    }
    ~DialogScript() { set_dialog_answer_hook({}); }

    void then(Answer a) { answers_.push_back(std::move(a)); }
    bool done() const { return answers_.empty(); }

    std::deque<Answer> answers_;
    int opened_ = 0;
    QStringList titles_;
};

} // namespace brindle::test
