// The "文件搜索设置" dialog: folders to index, skip and re-include, hidden
// files and the row limit; its OK step stores them and searches again (with
// a forced re-index when the roots or the hidden-file rule changed). Also
// the two index resets, which stop every worker that touches the index
// before its files are deleted.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_verify_thread.h"
#include "search/watch_register_thread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace brindle {

namespace file_search_settings_dialog_detail {

struct ResetWording {
    const char* title;
    const char* text;
};
const ResetWording kRebuildWording{"重建索引", "将重新扫描检索目录，可能需要较长时间，确定继续？"};
const ResetWording kClearWording{"清除缓存", "将删除已保存的文件索引缓存，下次搜索需重新扫描。确定继续？"};

QStringList settings_list_items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

QHBoxLayout* settings_add_del_row(QPushButton* add, QPushButton* del)
{
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch(1);
    return row;
}

QLabel* settings_hint_label(const QString& text)
{
    auto* label = new QLabel(text);
    set_widget_style_sheet(label, QStringLiteral("color: #888888; font-size: %1px;").arg(_spx(11)));
    return label;
}

} // namespace file_search_settings_dialog_detail

using namespace file_search_settings_dialog_detail;

void FileSearchFeature::_open_file_search_settings()
{
    if (fs_settings_open_)
        return;
    fs_settings_open_ = true;
    if (!host_.defer) {
        _open_file_search_settings_now();
        return;
    }
    try {
        host_.defer(
            0, [this] { _open_file_search_settings_now(); }, QStringLiteral("fs_settings"));
    } catch (...) {
        fs_settings_open_ = false;
        _log_exc(QStringLiteral("_open_file_search_settings"));
    }
}

void FileSearchFeature::_open_file_search_settings_now()
{
    try {
        _build_file_search_settings();
    } catch (...) {
        fs_settings_open_ = false;
        throw;
    }
    fs_settings_open_ = false;
}

void FileSearchFeature::_build_file_search_settings()
{
    QWidget* parent = host_.dialog_parent ? host_.dialog_parent() : nullptr;
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("fs_settings_dialog"));
    dialog->setWindowTitle(QStringLiteral("文件搜索设置"));
    dialog->resize(600, 560);
    auto* layout = new QVBoxLayout(dialog);

    auto make_list = [&](const char* name, const QStringList& items) {
        auto* list = new QListWidget;
        list->setObjectName(QString::fromLatin1(name));
        list->addItems(items);
        return list;
    };
    auto make_button = [](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* root_list = make_list("root_list", settings_.root_dirs);
    auto* exclude_list = make_list("exclude_list", settings_.excluded_dirs);
    auto* include_list = make_list("include_list", settings_.include_dirs);
    auto* add_root = make_button("add_root", QStringLiteral("添加"));
    auto* del_root = make_button("del_root", QStringLiteral("删除"));
    auto* add_exclude = make_button("add_exclude", QStringLiteral("添加"));
    auto* del_exclude = make_button("del_exclude", QStringLiteral("删除"));
    auto* add_include = make_button("add_include", QStringLiteral("添加"));
    auto* del_include = make_button("del_include", QStringLiteral("删除"));

    layout->addWidget(new QLabel(QStringLiteral(
        "检索目录范围（仅索引这些目录内的文件；留空则索引下方「仍检索目录」，两者都留空才全盘扫描）：")));
    layout->addWidget(root_list);
    layout->addLayout(settings_add_del_row(add_root, del_root));
    layout->addWidget(new QLabel(QStringLiteral("排除目录（搜索时跳过）：")));
    layout->addWidget(exclude_list);
    auto* own_note = new QLabel(QStringLiteral("程序自身数据目录已自动排除（始终生效，无需手动添加）"));
    own_note->setWordWrap(true);
    set_widget_style_sheet(own_note, QStringLiteral("color:#666666;"));
    layout->addWidget(own_note);
    layout->addLayout(settings_add_del_row(add_exclude, del_exclude));
    layout->addWidget(new QLabel(QStringLiteral(
        "仍检索目录（排除目录内的子目录，仍加入搜索范围；若上方「检索目录范围」留空，则仅索引此处列出的目录）：")));
    layout->addWidget(include_list);
    layout->addLayout(settings_add_del_row(add_include, del_include));

    auto* show_all_chk = new QCheckBox(QStringLiteral("默认显示所有文件（含隐藏文件）"));
    show_all_chk->setObjectName(QStringLiteral("show_all_chk"));
    show_all_chk->setChecked(settings_.show_all_files);
    layout->addWidget(show_all_chk);

    auto* rows_row = new QHBoxLayout;
    rows_row->setSpacing(6);
    rows_row->addWidget(new QLabel(QStringLiteral("结果显示数量：")));
    auto* rows_combo = new QComboBox;
    rows_combo->setObjectName(QStringLiteral("rows_combo"));
    int rows_index = 0;
    for (std::size_t i = 0; i < RESULT_ROW_OPTIONS.size(); ++i) {
        rows_combo->addItem(QStringLiteral("%1条").arg(RESULT_ROW_OPTIONS[i]));
        if (RESULT_ROW_OPTIONS[i] == settings_.max_display_rows)
            rows_index = int(i);
    }
    rows_combo->setCurrentIndex(rows_index);
    rows_combo->setFixedWidth(96);
    rows_combo->setToolTip(QStringLiteral("结果表最多渲染的行数；数量越少，搜索时的内存占用越低"));
    rows_row->addWidget(rows_combo);
    rows_row->addStretch(1);
    rows_row->addWidget(settings_hint_label(QStringLiteral("超过该数量的结果不会被渲染（状态栏仍显示真实总数）")));
    layout->addLayout(rows_row);

    auto* reset_row = new QHBoxLayout;
    reset_row->setSpacing(6);
    auto* do_rebuild = make_button("do_rebuild", QStringLiteral("重建索引"));
    do_rebuild->setToolTip(QStringLiteral("强制重新扫描当前检索目录并生成文件清单缓存（首次或目录大改后使用）"));
    auto* do_clear_cache = make_button("do_clear_cache", QStringLiteral("清除缓存"));
    do_clear_cache->setToolTip(QStringLiteral("删除全部索引缓存，下次搜索重新扫描"));
    reset_row->addWidget(do_rebuild);
    reset_row->addWidget(do_clear_cache);
    reset_row->addStretch(1);
    reset_row->addWidget(settings_hint_label(
        QStringLiteral("首次/重建索引会全量扫描并在状态栏显示耗时；之后搜索与关键词切换均秒级完成")));
    layout->addLayout(reset_row);

    auto* ok_row = new QHBoxLayout;
    ok_row->addStretch(1);
    auto* ok = make_button("ok_button", QStringLiteral("确定"));
    auto* cancel = make_button("cancel_button", QStringLiteral("取消"));
    ok_row->addWidget(ok);
    ok_row->addWidget(cancel);
    layout->addLayout(ok_row);

    // Enter confirms the dialog; in a list it does nothing, and it never
    // removes an entry, rebuilds or clears the index.
    keep_enter_off({del_root, del_exclude, del_include, do_rebuild, do_clear_cache});
    enter_runs({root_list, exclude_list, include_list});
    ok->setDefault(true);

    auto wire_add = [this, dialog](QPushButton* button, QListWidget* list, const QString& title) {
        connect(button, &QPushButton::clicked, dialog, [dialog, list, title] {
            const QString picked = zh_get_existing_directory(dialog, title);
            if (picked.isEmpty())
                return;
            const QString normal = PathPolicy::current().normalise(picked);
            if (normal.isEmpty())
                return;
            const QString key = _normalized_path_key(normal);
            for (const QString& have : settings_list_items(list))
                if (_normalized_path_key(have) == key)
                    return;
            list->addItem(normal);
        });
        Q_UNUSED(this);
    };
    auto wire_del = [dialog](QPushButton* button, QListWidget* list) {
        connect(button, &QPushButton::clicked, dialog, [list] {
            if (list->currentRow() >= 0)
                delete list->takeItem(list->currentRow());
        });
    };
    wire_add(add_root, root_list, QStringLiteral("选择要检索的目录"));
    wire_add(add_exclude, exclude_list, QStringLiteral("选择要排除的目录"));
    wire_add(add_include, include_list, QStringLiteral("选择要检索的目录"));
    wire_del(del_root, root_list);
    wire_del(del_exclude, exclude_list);
    wire_del(del_include, include_list);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, [=, this] {
        const bool show_all = show_all_chk->isChecked();
        const QStringList excluded = _normalize_dir_list(settings_list_items(exclude_list));
        const QStringList includes = _normalize_dir_list(settings_list_items(include_list));
        const QStringList roots = _normalize_dir_list(settings_list_items(root_list));
        const bool excluded_changed = excluded != settings_.excluded_dirs;
        const bool includes_changed = includes != settings_.include_dirs;
        const bool roots_changed = roots != settings_.root_dirs;
        settings_.excluded_dirs = excluded;
        settings_.include_dirs = includes;
        settings_.root_dirs = roots;
        const bool show_all_changed = show_all != settings_.show_all_files;
        settings_.show_all_files = show_all;
        const int pos = rows_combo->currentIndex();
        const int limit = pos >= 0 && pos < int(RESULT_ROW_OPTIONS.size()) ? RESULT_ROW_OPTIONS[std::size_t(pos)]
                                                                           : DEFAULT_RESULT_ROWS;
        const bool limit_changed = limit != settings_.max_display_rows;
        settings_.max_display_rows = limit;
        try {
            _save_search_settings(host_.settings_file, settings_);
        } catch (const std::exception& e) {
            // The fields hold the new values; the dialog stays open and nothing runs.
            _log_exc(QStringLiteral("_build_file_search_settings.save"));
            ZhMessageBox::warning(dialog, QStringLiteral("设置未保存"), save_failure_text(e));
            return;
        }
        dialog->accept();
        if (page_built()
            && (show_all_changed || limit_changed || excluded_changed || includes_changed || roots_changed))
            start_file_search(show_all_changed || roots_changed);
    });

    auto wire_reset = [=, this](QPushButton* button, const ResetWording& wording, bool disable_ok) {
        connect(button, &QPushButton::clicked, dialog, [=, this] {
            if (ZhMessageBox::question(dialog, QString::fromUtf8(wording.title), QString::fromUtf8(wording.text),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                return;
            if (disable_ok)
                ok->setEnabled(false);
            dialog->accept();
            _fs_reset_index_async([this] {
                if (page_built())
                    start_file_search(true);
            });
        });
    };
    wire_reset(do_rebuild, kRebuildWording, true);
    wire_reset(do_clear_cache, kClearWording, false);

    exec_dialog(dialog);
}

void FileSearchFeature::_fs_rebuild_index()
{
    QWidget* parent = host_.dialog_parent ? host_.dialog_parent() : nullptr;
    if (ZhMessageBox::question(parent, QString::fromUtf8(kRebuildWording.title),
                               QString::fromUtf8(kRebuildWording.text))
        != QMessageBox::Yes)
        return;
    _fs_reset_index_async([this] { start_file_search(true); });
}

void FileSearchFeature::_fs_clear_cache()
{
    QWidget* parent = host_.dialog_parent ? host_.dialog_parent() : nullptr;
    if (ZhMessageBox::question(parent, QString::fromUtf8(kClearWording.title), QString::fromUtf8(kClearWording.text))
        != QMessageBox::Yes)
        return;
    _fs_reset_index_async([this] { start_file_search(true); });
}

void FileSearchFeature::_fs_reset_index_async(std::function<void()> then)
{
    if (fs_reset_pending_)
        return;
    // A read-only disk lets no index file go: the search after says so and
    // lists the rows the index still holds.
    if (FileIndexStore::index_read_only()) {
        then();
        return;
    }
    fs_reset_pending_ = true;
    // Every worker is told at once; the waits of the reset then find them
    // ended instead of holding the window while each one winds down.
    filter_cancel_->val.store(true);
    if (build_thread_)
        build_thread_->request_cancel();
    // The resident workers are asked to end without being waited for here.
    if (_qt_alive(verify_thread_))
        verify_thread_->stop(0);
    if (filter_worker_)
        filter_worker_->stop(0);
    for (const QPointer<FsUsnMonitorThread>& m : std::as_const(fs_usn_monitors_))
        if (_qt_alive(m))
            m->cancel();
    if (_qt_alive(watch_reg_thread_))
        watch_reg_thread_->requestInterruption();
    // So are the index's own: a compaction stops at its next statement, a
    // checkpoint of the last build's log ends by itself.
    if (file_index_)
        file_index_->interrupt_running_work();
    const QDeadlineTimer build_bound(15000);
    const QDeadlineTimer worker_bound(3000);
    const QDeadlineTimer watch_bound(8000);
    const auto cleared = std::make_shared<bool>(false);
    auto* poll = new QTimer(this);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._fs_reset_index_async"), [=, this] {
                const auto running = [](QThread* t, const QDeadlineTimer& bound) {
                    return t && t->isRunning() && !bound.hasExpired();
                };
                bool waiting = running(build_thread_, build_bound)
                    || (_qt_alive(verify_thread_) && running(verify_thread_.data(), worker_bound))
                    || running(filter_worker_.get(), worker_bound)
                    || (_qt_alive(watch_reg_thread_) && running(watch_reg_thread_.data(), watch_bound));
                for (const QPointer<FsUsnMonitorThread>& m : std::as_const(fs_usn_monitors_))
                    waiting = waiting || (_qt_alive(m) && running(m.data(), worker_bound));
                for (const QPointer<FsUsnMonitorThread>& m : std::as_const(fs_retired_monitors_))
                    waiting = waiting || (_qt_alive(m) && running(m.data(), worker_bound));
                waiting = waiting || (file_index_ && file_index_->has_running_threads() && !build_bound.hasExpired());
                if (waiting)
                    return;
                if (!*cleared) {
                    _fs_reset_index_now();
                    *cleared = true;
                }
                // The old files go on a thread of the store's; the build's
                // first connection would wait for them on this thread.
                if (file_index_ && file_index_->clearing_files() && !build_bound.hasExpired())
                    return;
                poll->stop();
                poll->deleteLater();
                fs_reset_pending_ = false;
                then();
            }));
    poll->start();
}

void FileSearchFeature::_fs_reset_index_now()
{
    // Every thread that writes or reads the index ends before its files go:
    // deleting a database a thread still writes loses those writes.
    filter_cancel_->val.store(true);
    if (build_thread_) {
        build_thread_->request_cancel();
        build_thread_->wait(QDeadlineTimer(15000));
    }
    _cancel_verify(true);
    _fs_retire_usn_monitors(); // ended by now, or waited for by the build after
    _stop_filter_worker(_exit_capped_ms(3000));
    filter_thread_ = nullptr;
    _stop_watch_registration(8000);
    _reset_watch_dirs();
    fs_pending_usn_.clear();
    if (file_index_)
        file_index_->clear();
    filter_cancel_->val.store(false);
}

} // namespace brindle
