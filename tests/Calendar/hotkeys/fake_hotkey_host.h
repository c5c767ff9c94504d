#pragma once
// A stand-in main window for the keyboard bindings: a plain widget with the
// three buttons, a keyed deferral queue that tests run by hand, and counters
// for the actions the keys trigger.
#include "Calendar/core/config.h"
#include "Calendar/hotkeys/hotkey_host.h"
#include "support/temp_data_dir.h"

#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <vector>

namespace brindle::test {

class FakeHotkeyHost : public HotkeyHost {
public:
    FakeHotkeyHost()
    {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        lock_btn_ = new QPushButton(QStringLiteral("锁"), window_.get());
        settings_btn_ = new QPushButton(QStringLiteral("设置"), window_.get());
        search_btn_ = new QPushButton(QStringLiteral("搜索"), window_.get());
        layout->addWidget(lock_btn_);
        layout->addWidget(settings_btn_);
        layout->addWidget(search_btn_);
        cfg_ = std::make_unique<Config>();
    }

    QWidget* main_window() override { return window_.get(); }
    Config& config() override { return *cfg_; }
    bool is_closing() const override { return closing_; }

    void defer(double ms, std::function<void()> fn, const QString& key) override
    {
        if (refuse_defer_)
            throw std::runtime_error("queue refused");
        if (drop_defer_)
            return;
        for (Entry& e : queue_) {
            if (e.key == key) {
                e.ms = ms;
                e.fn = std::move(fn);
                return;
            }
        }
        queue_.push_back({key, ms, std::move(fn)});
    }
    bool has_deferred(const QString& key) const override
    {
        for (const Entry& e : queue_) {
            if (e.key == key)
                return true;
        }
        return false;
    }
    QStringList pending_keys() const
    {
        QStringList keys;
        for (const Entry& e : queue_)
            keys << e.key;
        return keys;
    }
    double pending_ms(const QString& key) const
    {
        for (const Entry& e : queue_) {
            if (e.key == key)
                return e.ms;
        }
        return -1;
    }
    // Runs everything queued so far, in order (work queued meanwhile waits).
    void run_deferred()
    {
        std::vector<Entry> due;
        due.swap(queue_);
        for (Entry& e : due)
            e.fn();
    }

    void toggle_window_lock() override { ++lock_toggles_; }
    void show_settings_menu() override { ++settings_menus_; }
    void open_file_search_tool() override
    {
        ++file_search_opens_;
        if (file_search_throws_)
            throw std::runtime_error("page failed");
    }
    void set_user_minimized(bool on) override { user_minimized_ = on; }
    void set_status_text(const QString& text) override { status_ = text; }
    QWidget* lock_button() override { return lock_btn_; }
    QWidget* settings_button() override { return settings_btn_; }
    QWidget* search_tool_button() override { return search_btn_; }

    struct Entry {
        QString key;
        double ms;
        std::function<void()> fn;
    };

    TempDataDir data_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Config> cfg_;
    QPushButton* lock_btn_ = nullptr;
    QPushButton* settings_btn_ = nullptr;
    QPushButton* search_btn_ = nullptr;
    std::vector<Entry> queue_;
    bool closing_ = false;
    bool refuse_defer_ = false;
    bool drop_defer_ = false;
    bool file_search_throws_ = false;
    bool user_minimized_ = false;
    int lock_toggles_ = 0;
    int settings_menus_ = 0;
    int file_search_opens_ = 0;
    QString status_;
};

} // namespace brindle::test
