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
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        lock_btn = new QPushButton(QStringLiteral("锁"), window.get());
        settings_btn = new QPushButton(QStringLiteral("设置"), window.get());
        search_btn = new QPushButton(QStringLiteral("搜索"), window.get());
        layout->addWidget(lock_btn);
        layout->addWidget(settings_btn);
        layout->addWidget(search_btn);
        cfg = std::make_unique<Config>();
    }

    QWidget* main_window() override { return window.get(); }
    Config& config() override { return *cfg; }
    bool is_closing() const override { return closing; }

    void defer(double ms, std::function<void()> fn, const QString& key) override
    {
        if (refuse_defer)
            throw std::runtime_error("queue refused");
        if (drop_defer)
            return;
        for (Entry& e : queue) {
            if (e.key == key) {
                e.ms = ms;
                e.fn = std::move(fn);
                return;
            }
        }
        queue.push_back({key, ms, std::move(fn)});
    }
    bool has_deferred(const QString& key) const override
    {
        for (const Entry& e : queue) {
            if (e.key == key)
                return true;
        }
        return false;
    }
    QStringList pending_keys() const
    {
        QStringList keys;
        for (const Entry& e : queue)
            keys << e.key;
        return keys;
    }
    double pending_ms(const QString& key) const
    {
        for (const Entry& e : queue) {
            if (e.key == key)
                return e.ms;
        }
        return -1;
    }
    // Runs everything queued so far, in order (work queued meanwhile waits).
    void run_deferred()
    {
        std::vector<Entry> due;
        due.swap(queue);
        for (Entry& e : due)
            e.fn();
    }

    void toggle_window_lock() override { ++lock_toggles; }
    void show_settings_menu() override { ++settings_menus; }
    void open_file_search_tool() override
    {
        ++file_search_opens;
        if (file_search_throws)
            throw std::runtime_error("page failed");
    }
    void set_user_minimized(bool on) override { user_minimized = on; }
    void set_status_text(const QString& text) override { status = text; }
    QWidget* lock_button() override { return lock_btn; }
    QWidget* settings_button() override { return settings_btn; }
    QWidget* search_tool_button() override { return search_btn; }

    struct Entry {
        QString key;
        double ms;
        std::function<void()> fn;
    };

    TempDataDir data;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Config> cfg;
    QPushButton* lock_btn = nullptr;
    QPushButton* settings_btn = nullptr;
    QPushButton* search_btn = nullptr;
    std::vector<Entry> queue;
    bool closing = false;
    bool refuse_defer = false;
    bool drop_defer = false;
    bool file_search_throws = false;
    bool user_minimized = false;
    int lock_toggles = 0;
    int settings_menus = 0;
    int file_search_opens = 0;
    QString status;
};

} // namespace brindle::test
