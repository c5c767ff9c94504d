// The file-search page: its widgets, timers and state, the search row and
// side bar, and the saved column widths.
#include "Calendar/filesearch/file_search_feature.h"

#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/placeholder_ink.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/window_config.h"
#include "Calendar/filesearch/edit_opaque_delegate.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/preview_pane.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_box_menu.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/filesearch/square_preview.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSignalBlocker>
#include <QTimer>
#include <memory>
#include <QVBoxLayout>

#include <algorithm>

namespace brindle {

namespace file_search_feature_detail {

// Each worker left at the end stops at its next step; a wait for one never
// takes the exit past its budget.
constexpr int SHUTDOWN_WAIT_MS = 1000;

const char* const kEditSheet =
    "QLineEdit {  border: 1px solid #a8a8a8;  border-radius: 4px;  padding: 5px 8px;  background-color: #ffffff;  "
    "color: #333333;}QLineEdit:focus { border-color: #4a86ff; }";
const char* const kPasteSheet =
    "QPushButton { padding: 6px 0px; border: 1px solid #4a86ff; border-radius: 4px; background-color: #4a86ff; "
    "color: #fff; } QPushButton:hover { background-color: #3a76ef; }";
const char* const kComboSheet =
    "QComboBox {  border: 1px solid #a8a8a8;  border-radius: 4px;  padding: 4px 6px;  background-color: "
    "transparent;  color: #333333;}QComboBox:focus { border-color: #4a86ff; }QComboBox::drop-down { border: none; "
    "width: 1px;  background-color: transparent; }QComboBox::down-arrow { image: none; width: 0px; height: 0px; "
    "}QComboBox QAbstractItemView {  border: 1px solid #a8a8a8;  background-color: #ffffff;  color: #333333;  "
    "selection-background-color: #dce8ff;  selection-color: #333333;}";
// The header sections are painted light until the tools theme styles the
// page: over the transparent page they would otherwise show black.
const char* const kTableSheet =
    "QTableWidget { background-color: transparent; border-radius: 0; } QTableWidget QLineEdit { background-color: "
    "#ffffff; color: #333333; border: 1px solid #4a86ff; } QHeaderView::section { background-color: #f3f3f3; "
    "color: #333333; border: none; border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; "
    "padding: 3px 6px; }";

struct CommandButton {
    const char* text;
    const char* tip;
};
// The side bar's rows; ResultActions::wire and wire_index_buttons give them
// their actions.
const std::vector<std::vector<CommandButton>> kCommandRows = {
    {{"打开目录", "打开所在目录，并在资源管理器中选中该文件"}, {"打开文件", nullptr}},
    {{"复制", nullptr}, {"剪切", nullptr}, {"删除", nullptr}},
    {{"全选", nullptr}, {"清勾选", "取消全部复选框勾选（不清空结果列表、不影响选中行）"}},
    {{"重建索引", nullptr}, {"清除缓存", nullptr}},
    {{"设置", nullptr}, {"属性", nullptr}},
};

} // namespace file_search_feature_detail

using namespace file_search_feature_detail;

FileSearchFeature::FileSearchFeature(FileSearchHost host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    wall_clock_ = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    // A folder that answered late, otherwise than the last search took it:
    // that search again, unless the box has changed since (its own follows).
    connect(folder_looks_, &FolderLooks::answered_otherwise, this,
            safe_slot(QStringLiteral("FileSearchFeature.start_file_search"), [this] {
                const QString text = ui_.search_edit ? ui_.search_edit->text() : QString();
                if (text == searched_text_ && !(ui_.search_timer && ui_.search_timer->isActive()))
                    start_file_search();
            }));
}

FileSearchFeature::~FileSearchFeature()
{
    filter_cancel_->val.store(true);
    // Monitors, verifier and picker write or read through the store: they end first.
    _fs_stop_usn_monitors();
    _cancel_verify(true);
    _stop_watch_registration(SHUTDOWN_WAIT_MS);
    if (build_thread_) {
        build_thread_->abandon();
        // It deletes itself once it has ended.
        if (!build_thread_->wait(QDeadlineTimer(SHUTDOWN_WAIT_MS)))
            _outlive(build_thread_.data());
    }
    _stop_filter_worker(SHUTDOWN_WAIT_MS);
    // A worker let go still running, here or at any step before, goes on
    // through the store: the store goes once the last of them has ended.
    std::shared_ptr<FileIndexStore> outlived_store;
    for (const QPointer<QThread>& worker : std::as_const(outliving_workers_)) {
        if (!worker || !worker->isRunning())
            continue;
        if (!outlived_store)
            outlived_store.reset(file_index_.release());
        connect(worker.data(), &QObject::destroyed, [store = outlived_store]() mutable { store.reset(); });
    }
}

void FileSearchFeature::_outlive(QThread* worker)
{
    outliving_workers_.removeAll(nullptr);
    if (!outliving_workers_.contains(worker))
        outliving_workers_.append(worker);
}

FileBuildThread* FileSearchFeature::build_thread() const
{
    return build_thread_.data();
}

void FileSearchFeature::set_status(const QString& text)
{
    own_status_ = text;
    if (ui_.search_status_label)
        ui_.search_status_label->setText(text);
}

void FileSearchFeature::show_search_status(const QString& text)
{
    if (ui_.search_status_label)
        ui_.search_status_label->setText(text);
}

void FileSearchFeature::end_search_status(const QString& text)
{
    if (ui_.search_status_label && ui_.search_status_label->text() == text)
        ui_.search_status_label->setText(own_status_);
}

int FileSearchFeature::display_limit() const
{
    return settings_.max_display_rows > 0 ? settings_.max_display_rows : DEFAULT_RESULT_ROWS;
}

void FileSearchFeature::_load_search_settings()
{
    settings_ = brindle::_load_search_settings(host_.settings_file);
    query_kind_index_ = settings_.type_filter;
    query_kind_ = FILE_TYPE_KIND[std::size_t(query_kind_index_)];
    if (ui_.search_type_combo) {
        const QSignalBlocker quiet(ui_.search_type_combo);
        ui_.search_type_combo->setCurrentIndex(query_kind_index_);
    }
}

QWidget* FileSearchFeature::_create_file_search_page()
{
    if (ui_.page)
        return ui_.page;
    file_index_ = std::make_unique<FileIndexStore>();

    ui_.fs_verify_timer = new QTimer(this);
    ui_.fs_verify_timer->setInterval(FILE_INDEX_VERIFY_INTERVAL * 1000);
    connect(ui_.fs_verify_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._start_index_verify"), [this] { _start_index_verify(); }));
    ui_.fs_verify_timer->start();
    create_live_upkeep();

    _load_search_settings();

    ui_.page = new QWidget;
    set_widget_style_sheet(ui_.page, QStringLiteral("background-color: transparent"));
    auto* layout = new QVBoxLayout(ui_.page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    build_search_row(layout);

    search_splitter_ = new QSplitter(Qt::Horizontal);
    search_splitter_->setChildrenCollapsible(false);
    build_result_table();
    search_splitter_->addWidget(ui_.file_result_table);
    build_sidebar();
    search_splitter_->addWidget(search_sidebar_);
    wire_index_buttons();
    int side = 260;
    if (host_.window_config) {
        const Json stored = host_.window_config->get_file_search_sidebar_width();
        if (stored.is_number() && stored.get<double>() > 0)
            side = int(stored.get<double>());
    }
    search_splitter_->setSizes({620, side});
    search_splitter_->setStretchFactor(0, 1);
    search_splitter_->setStretchFactor(1, 0);
    connect(search_splitter_, &QSplitter::splitterMoved, this, [this](int, int) { _on_search_splitter_moved(); });
    layout->addWidget(search_splitter_, 1);

    ui_.search_status_label = new QLabel(QStringLiteral("就绪"));
    ui_.search_status_label->setTextFormat(Qt::PlainText); // it quotes file names
    layout->addWidget(ui_.search_status_label);
    ui_.result_actions = new ResultActions(*this, this);
    ui_.result_actions->wire(ui_.tools_cmd_btns);
    preview_pane_ = new PreviewPane(
        ui_.preview_view, [this] { return ui_.result_actions->_selected_paths(); }, this);
    // The preview follows the pick, which a pass changes without a selection change.
    connect(ui_.file_result_table, &ResultTable::pick_changed, preview_pane_,
            safe_slot(QStringLiteral("PreviewPane._on_file_selection_changed"),
                      [this] { preview_pane_->_on_file_selection_changed(); }));
    connect(ui_.file_result_table, &ResultTable::name_edit_closed, this, [this] { _fs_schedule_pass_after_edit(); });
    connect(ui_.result_actions, &ResultActions::file_ops_settled, this, [this] { _fs_schedule_pass_after_edit(); });
    connect(ui_.file_result_table, &ResultTable::name_edit_lost, this, [this](const QString& path) {
        set_status(
            QStringLiteral("「%1」已不在列表中，输入的新名称未用于重命名。").arg(path.section(QLatin1Char('/'), -1)));
    });

    if (host_.defer)
        host_.defer(
            150, [this] { _sync_search_row_to_splitter(); }, QStringLiteral("sync_search_row_pb"));
    return ui_.page;
}

void FileSearchFeature::build_search_row(QVBoxLayout* layout)
{
    search_row_ = new QHBoxLayout;
    search_row_->setSpacing(6);
    ui_.search_edit = new QLineEdit;
    ui_.search_edit->setPlaceholderText(QStringLiteral("输入目录地址或关键字（多条件用空格分隔），回车立即搜索"));
    ui_.search_edit->setClearButtonEnabled(true);
    set_widget_style_sheet(ui_.search_edit, QString::fromUtf8(kEditSheet));
    keep_placeholder_color(ui_.search_edit, readable_placeholder_color(QColor(0x33, 0x33, 0x33), Qt::white));
    search_row_->addWidget(ui_.search_edit);

    ui_.search_paste_btn = new QPushButton(QStringLiteral(" 粘贴 "));
    ui_.search_paste_btn->setToolTip(QStringLiteral("输入框为空时点击粘贴剪贴板内容；有内容时点击清空。"));
    set_widget_style_sheet(ui_.search_paste_btn, QString::fromUtf8(kPasteSheet));
    search_row_->addWidget(ui_.search_paste_btn);

    ui_.search_type_combo = new QComboBox;
    ui_.search_type_combo->setToolTip(QStringLiteral("按文件类型筛选搜索结果"));
    ui_.search_type_combo->addItems(file_type_options());
    ui_.search_type_combo->setFixedWidth(_spx(96));
    set_widget_style_sheet(ui_.search_type_combo, QString::fromUtf8(kComboSheet));
    ui_.search_type_combo->setCurrentIndex(query_kind_index_);
    search_row_->addWidget(ui_.search_type_combo);

    ui_.sidebar_toggle_btn = new QPushButton(QStringLiteral("▶"));
    ui_.sidebar_toggle_btn->setFixedSize(15, 30);
    ui_.sidebar_toggle_btn->setToolTip(QStringLiteral("折叠侧边栏"));
    search_row_->addWidget(ui_.sidebar_toggle_btn);
    search_row_->addStretch(1);
    layout->addLayout(search_row_);

    ui_.search_timer = new QTimer(this);
    ui_.search_timer->setSingleShot(true);
    connect(ui_.search_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature.start_file_search"), [this] { start_file_search(); }));
    connect(ui_.search_paste_btn, &QPushButton::clicked, this, [this] { _search_paste_toggle(); });
    ui_.search_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_.search_edit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _search_edit_ctx_menu(ui_.search_edit, pos); });
    connect(ui_.search_edit, &QLineEdit::textChanged, this, [this](const QString& t) { _search_update_paste_btn(t); });
    connect(ui_.search_type_combo, &QComboBox::currentIndexChanged, this,
            [this](int i) { _on_search_type_changed(i); });
    connect(ui_.sidebar_toggle_btn, &QPushButton::clicked, this, [this] { _toggle_sidebar(); });
    connect(ui_.search_edit, &QLineEdit::textChanged, this, [this] { ui_.search_timer->start(SEARCH_DEBOUNCE_MS); });
    connect(ui_.search_edit, &QLineEdit::returnPressed, this,
            safe_slot(QStringLiteral("FileSearchFeature.start_file_search"), [this] { start_file_search(); }));
}

void FileSearchFeature::build_result_table()
{
    auto* table = new ResultTable;
    ui_.file_result_table = table;
    table->set_window_hooks(host_.defer, [this] { _sync_search_row_to_splitter(); });
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("目录"), QStringLiteral("大小"), QStringLiteral("修改时间")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setAlternatingRowColors(false);
    table->setSortingEnabled(false);
    table->verticalHeader()->setVisible(false);
    const int natural = table->fontMetrics().height() + 6;
    table->row_lift().set_heights(natural, natural * 2 / 3);
    table->verticalHeader()->setDefaultSectionSize(natural * 2 / 3);
    auto* delegate = new EditOpaqueDelegate(table, table);
    table->setItemDelegate(delegate);
    connect(delegate, &QAbstractItemDelegate::closeEditor, table, [table] { table->_restore_edit_row(); });
    set_widget_style_sheet(table, QString::fromUtf8(kTableSheet));
    QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < 4; ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    restore_saved_widths();
    connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) { _save_file_table_columns(); });
    table->_apply_columns();
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int, Qt::SortOrder) { _on_result_sort_changed(); });
    table->setContextMenuPolicy(Qt::CustomContextMenu);
}

void FileSearchFeature::restore_saved_widths()
{
    if (!host_.window_config)
        return;
    const Json widths = host_.window_config->get_file_search_column_widths();
    if (!widths.is_array() || widths.size() != 4)
        return;
    std::array<int, 4> w{};
    for (std::size_t c = 0; c < w.size(); ++c) {
        if (!widths[c].is_number())
            return; // unreadable entries: the table lays itself out
        w[c] = int(widths[c].get<double>());
    }
    const std::vector<long long> manual =
        host_.window_config->get_file_search_manual_cols().value_or(std::vector<long long>{2, 3});
    QMap<int, int> user;
    for (long long m : manual)
        if (m == 2 || m == 3)
            user.insert(int(m), w[std::size_t(m)]);
    ui_.file_result_table->restore_widths(w, user);
}

void FileSearchFeature::build_sidebar()
{
    search_sidebar_ = new QWidget;
    search_sidebar_->setMinimumWidth(200);
    auto* side = new QVBoxLayout(search_sidebar_);
    side->setContentsMargins(4, 4, 4, 4);
    side->setSpacing(4);
    sidebar_visible_ = true;
    ui_.preview_view = new SquarePreview;
    ui_.preview_view->setReadOnly(true);
    ui_.preview_view->setPlaceholderText(QStringLiteral("文件预览"));
    ui_.preview_view->setMinimumHeight(200);
    side->addWidget(ui_.preview_view, 0);
    ui_.tools_cmd_btns.clear();
    for (const auto& row : kCommandRows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        for (const CommandButton& entry : row) {
            auto* b = new QPushButton(QString::fromUtf8(entry.text));
            b->setMinimumHeight(30);
            if (entry.tip)
                b->setToolTip(QString::fromUtf8(entry.tip));
            // Off until an action is wired to it: a button nothing answers stays off.
            b->setEnabled(false);
            line->addWidget(b);
            ui_.tools_cmd_btns.append(b);
        }
        side->addLayout(line);
    }
    side->addStretch(1);
}

void FileSearchFeature::_set_search_row_stretch(bool collapsed)
{
    if (!search_row_ || search_row_->count() < 2)
        return;
    const int last = search_row_->count() - 1;
    search_row_->setStretch(0, collapsed ? 1 : 0);
    search_row_->setStretch(last, collapsed ? 0 : 1);
}

void FileSearchFeature::_sync_search_row_to_splitter()
{
    if (!search_splitter_ || !ui_.search_edit || !search_sidebar_)
        return;
    if (!sidebar_visible_ || !search_sidebar_->isVisible()) {
        ui_.search_edit->setMinimumWidth(0);
        ui_.search_edit->setMaximumWidth(16777215);
        _set_search_row_stretch(true);
        return;
    }
    _set_search_row_stretch(false);
    const int sidebar_left = search_sidebar_->mapToGlobal(QPoint(0, 0)).x();
    const int box_left = ui_.search_edit->mapToGlobal(QPoint(0, 0)).x();
    const int w = sidebar_left - box_left - 6;
    if (w < 120) {
        ui_.search_edit->setMinimumWidth(0);
        ui_.search_edit->setMaximumWidth(16777215);
        _set_search_row_stretch(false);
        return;
    }
    ui_.search_edit->setFixedWidth(w);
}

void FileSearchFeature::_toggle_sidebar()
{
    if (!search_sidebar_ || !ui_.sidebar_toggle_btn)
        return;
    sidebar_visible_ = !sidebar_visible_;
    if (!sidebar_visible_) {
        search_sidebar_->hide();
        ui_.sidebar_toggle_btn->setText(QStringLiteral("◀"));
        ui_.sidebar_toggle_btn->setToolTip(QStringLiteral("展开侧边栏"));
    } else {
        search_sidebar_->show();
        ui_.sidebar_toggle_btn->setText(QStringLiteral("▶"));
        ui_.sidebar_toggle_btn->setToolTip(QStringLiteral("折叠侧边栏"));
        int side = 260;
        if (host_.window_config) {
            const Json stored = host_.window_config->get_file_search_sidebar_width();
            if (stored.is_number() && stored.get<double>() > 0)
                side = int(stored.get<double>());
        }
        search_splitter_->setSizes({std::max(search_splitter_->width() - side, 320), side});
    }
    _sync_search_row_to_splitter();
}

void FileSearchFeature::_search_paste_toggle()
{
    if (!ui_.search_edit || !ui_.search_paste_btn)
        return;
    if (ui_.search_paste_btn->text() == QStringLiteral(" 粘贴 ")) {
        ui_.search_edit->setText(QApplication::clipboard()->text().trimmed());
        ui_.search_paste_btn->setText(QStringLiteral(" 清空 "));
    } else {
        ui_.search_edit->clear();
        ui_.search_paste_btn->setText(QStringLiteral(" 粘贴 "));
    }
}

void FileSearchFeature::_search_update_paste_btn(const QString& text)
{
    if (ui_.search_paste_btn)
        ui_.search_paste_btn->setText(text.isEmpty() ? QStringLiteral(" 粘贴 ") : QStringLiteral(" 清空 "));
}

void FileSearchFeature::_on_search_splitter_moved()
{
    if (search_sidebar_ && host_.window_config && search_sidebar_->width() > 0)
        host_.window_config->set_file_search_sidebar_width(search_sidebar_->width());
    _sync_search_row_to_splitter();
}

void FileSearchFeature::_save_file_table_columns()
{
    ResultTable* table = ui_.file_result_table;
    if (!table || !host_.window_config || !table->resize_by_user())
        return;
    Json widths = Json::array();
    for (int c = 0; c < table->columnCount(); ++c) {
        const int w = table->columnWidth(c);
        if (w <= 0)
            return;
        widths.push_back(w);
    }
    Json manual = Json::array();
    for (int c : table->user_widths().keys())
        manual.push_back(c);
    host_.window_config->set_file_search_column_widths(widths, manual);
}

} // namespace brindle

#include "moc_file_search_feature.cpp"
