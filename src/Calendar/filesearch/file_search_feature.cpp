// The file-search page: its widgets, timers and state, the search row and
// side bar, and the saved column widths.
#include "Calendar/filesearch/file_search_feature.h"

#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/safe_slot.h"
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
#include <QVBoxLayout>

#include <algorithm>

namespace brindle {

namespace file_search_feature_detail {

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
    wall_clock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
}

FileSearchFeature::~FileSearchFeature()
{
    _filter_cancel->val.store(true);
    // Monitors, verifier and picker write or read through the store: they end first.
    _fs_stop_usn_monitors();
    _cancel_verify(true);
    _stop_watch_registration(8000);
    if (_build_thread) {
        _build_thread->cancelled.store(true);
        // The build writes through the store: it must end before the store does.
        if (!_build_thread->wait(QDeadlineTimer(15000)))
            (void)_file_index.release();
    }
    if (_filter_worker) {
        _filter_worker->stop(3000);
        if (_filter_worker->isRunning()) {
            (void)_filter_worker.release();
            (void)_file_index.release();
        }
    }
}

FileBuildThread* FileSearchFeature::build_thread() const
{
    return _build_thread.data();
}

void FileSearchFeature::set_status(const QString& text)
{
    if (search_status_label)
        search_status_label->setText(text);
}

int FileSearchFeature::display_limit() const
{
    return settings.max_display_rows > 0 ? settings.max_display_rows : DEFAULT_RESULT_ROWS;
}

void FileSearchFeature::_load_search_settings()
{
    settings = brindle::_load_search_settings(host_.settings_file);
    _query_kind_index = settings.type_filter;
    _query_kind = FILE_TYPE_KIND[std::size_t(_query_kind_index)];
    if (search_type_combo) {
        const QSignalBlocker quiet(search_type_combo);
        search_type_combo->setCurrentIndex(_query_kind_index);
    }
}

QWidget* FileSearchFeature::_create_file_search_page()
{
    if (page)
        return page;
    _file_index = std::make_unique<FileIndexStore>();

    _fs_verify_timer = new QTimer(this);
    _fs_verify_timer->setInterval(FILE_INDEX_VERIFY_INTERVAL * 1000);
    connect(_fs_verify_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._start_index_verify"), [this] { _start_index_verify(); }));
    _fs_verify_timer->start();
    create_live_upkeep();

    _load_search_settings();

    page = new QWidget;
    set_widget_style_sheet(page, QStringLiteral("background-color: transparent"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    build_search_row(layout);

    _search_splitter = new QSplitter(Qt::Horizontal);
    _search_splitter->setChildrenCollapsible(false);
    build_result_table();
    _search_splitter->addWidget(file_result_table);
    build_sidebar();
    _search_splitter->addWidget(_search_sidebar);
    wire_index_buttons();
    int side = 260;
    if (host_.window_config) {
        const Json stored = host_.window_config->get_file_search_sidebar_width();
        if (stored.is_number() && stored.get<double>() > 0)
            side = int(stored.get<double>());
    }
    _search_splitter->setSizes({620, side});
    _search_splitter->setStretchFactor(0, 1);
    _search_splitter->setStretchFactor(1, 0);
    connect(_search_splitter, &QSplitter::splitterMoved, this, [this](int, int) { _on_search_splitter_moved(); });
    layout->addWidget(_search_splitter, 1);

    search_status_label = new QLabel(QStringLiteral("就绪"));
    layout->addWidget(search_status_label);
    result_actions = new ResultActions(*this, this);
    result_actions->wire(_tools_cmd_btns);
    preview_pane = new PreviewPane(preview_view, [this] { return result_actions->_selected_paths(); }, this);
    connect(file_result_table, &QTableWidget::itemSelectionChanged, preview_pane,
            safe_slot(QStringLiteral("PreviewPane._on_file_selection_changed"),
                      [this] { preview_pane->_on_file_selection_changed(); }));

    if (host_.defer)
        host_.defer(150, [this] { _sync_search_row_to_splitter(); }, QStringLiteral("sync_search_row_pb"));
    return page;
}

void FileSearchFeature::build_search_row(QVBoxLayout* layout)
{
    _search_row = new QHBoxLayout;
    _search_row->setSpacing(6);
    search_edit = new QLineEdit;
    search_edit->setPlaceholderText(QStringLiteral("输入目录地址或关键字（多条件用空格分隔），回车立即搜索"));
    search_edit->setClearButtonEnabled(true);
    set_widget_style_sheet(search_edit, QString::fromUtf8(kEditSheet));
    _search_row->addWidget(search_edit);

    search_paste_btn = new QPushButton(QStringLiteral(" 粘贴 "));
    search_paste_btn->setToolTip(QStringLiteral("输入框为空时点击粘贴剪贴板内容；有内容时点击清空。"));
    set_widget_style_sheet(search_paste_btn, QString::fromUtf8(kPasteSheet));
    _search_row->addWidget(search_paste_btn);

    search_type_combo = new QComboBox;
    search_type_combo->setToolTip(QStringLiteral("按文件类型筛选搜索结果"));
    search_type_combo->addItems(file_type_options());
    search_type_combo->setFixedWidth(_spx(96));
    set_widget_style_sheet(search_type_combo, QString::fromUtf8(kComboSheet));
    search_type_combo->setCurrentIndex(_query_kind_index);
    _search_row->addWidget(search_type_combo);

    sidebar_toggle_btn = new QPushButton(QStringLiteral("▶"));
    sidebar_toggle_btn->setFixedSize(15, 30);
    sidebar_toggle_btn->setToolTip(QStringLiteral("折叠侧边栏"));
    _search_row->addWidget(sidebar_toggle_btn);
    _search_row->addStretch(1);
    layout->addLayout(_search_row);

    search_timer = new QTimer(this);
    search_timer->setSingleShot(true);
    connect(search_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature.start_file_search"), [this] { start_file_search(); }));
    connect(search_paste_btn, &QPushButton::clicked, this, [this] { _search_paste_toggle(); });
    search_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(search_edit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _search_edit_ctx_menu(search_edit, pos); });
    connect(search_edit, &QLineEdit::textChanged, this, [this](const QString& t) { _search_update_paste_btn(t); });
    connect(search_type_combo, &QComboBox::currentIndexChanged, this, [this](int i) { _on_search_type_changed(i); });
    connect(sidebar_toggle_btn, &QPushButton::clicked, this, [this] { _toggle_sidebar(); });
    connect(search_edit, &QLineEdit::textChanged, this, [this] { search_timer->start(SEARCH_DEBOUNCE_MS); });
    connect(search_edit, &QLineEdit::returnPressed, this,
            safe_slot(QStringLiteral("FileSearchFeature.start_file_search"), [this] { start_file_search(); }));
}

void FileSearchFeature::build_result_table()
{
    auto* table = new ResultTable;
    file_result_table = table;
    table->defer_hook = host_.defer;
    table->sync_row_hook = [this] { _sync_search_row_to_splitter(); };
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("目录"), QStringLiteral("大小"),
                                      QStringLiteral("修改时间")});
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
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int, Qt::SortOrder) { _on_result_sort_changed(); });
    table->setContextMenuPolicy(Qt::CustomContextMenu);
}

void FileSearchFeature::restore_saved_widths()
{
    if (!host_.window_config)
        return;
    const Json widths = host_.window_config->get_file_search_column_widths();
    if (!widths.is_array() || widths.size() != 4)
        return;
    std::vector<int> w;
    for (const Json& v : widths) {
        if (!v.is_number())
            return;  // unreadable entries: the table lays itself out
        w.push_back(int(v.get<double>()));
    }
    ResultTable* table = file_result_table;
    table->_programmatic = true;
    for (int c = 0; c < 4; ++c)
        table->setColumnWidth(c, w[std::size_t(c)]);
    const std::vector<long long> manual =
        host_.window_config->get_file_search_manual_cols().value_or(std::vector<long long>{2, 3});
    QMap<int, int> user;
    for (long long m : manual)
        if (m == 2 || m == 3)
            user.insert(int(m), w[std::size_t(m)]);
    table->_user_widths = user;
    table->_user_size_w = user.contains(2) ? std::optional<int>(user.value(2)) : std::nullopt;
    table->_user_mtime_w = user.contains(3) ? std::optional<int>(user.value(3)) : std::nullopt;
    table->_programmatic = false;
}

void FileSearchFeature::build_sidebar()
{
    _search_sidebar = new QWidget;
    _search_sidebar->setMinimumWidth(200);
    auto* side = new QVBoxLayout(_search_sidebar);
    side->setContentsMargins(4, 4, 4, 4);
    side->setSpacing(4);
    sidebar_visible = true;
    preview_view = new SquarePreview;
    preview_view->setReadOnly(true);
    preview_view->setPlaceholderText(QStringLiteral("文件预览"));
    preview_view->setMinimumHeight(200);
    side->addWidget(preview_view, 0);
    _tools_cmd_btns.clear();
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
            _tools_cmd_btns.append(b);
        }
        side->addLayout(line);
    }
    side->addStretch(1);
}

void FileSearchFeature::_set_search_row_stretch(bool collapsed)
{
    if (!_search_row || _search_row->count() < 2)
        return;
    const int last = _search_row->count() - 1;
    _search_row->setStretch(0, collapsed ? 1 : 0);
    _search_row->setStretch(last, collapsed ? 0 : 1);
}

void FileSearchFeature::_sync_search_row_to_splitter()
{
    if (!_search_splitter || !search_edit || !_search_sidebar)
        return;
    if (!sidebar_visible || !_search_sidebar->isVisible()) {
        search_edit->setMinimumWidth(0);
        search_edit->setMaximumWidth(16777215);
        _set_search_row_stretch(true);
        return;
    }
    _set_search_row_stretch(false);
    const int sidebar_left = _search_sidebar->mapToGlobal(QPoint(0, 0)).x();
    const int box_left = search_edit->mapToGlobal(QPoint(0, 0)).x();
    const int w = sidebar_left - box_left - 6;
    if (w < 120) {
        search_edit->setMinimumWidth(0);
        search_edit->setMaximumWidth(16777215);
        _set_search_row_stretch(false);
        return;
    }
    search_edit->setFixedWidth(w);
}

void FileSearchFeature::_toggle_sidebar()
{
    if (!_search_sidebar || !sidebar_toggle_btn)
        return;
    sidebar_visible = !sidebar_visible;
    if (!sidebar_visible) {
        _search_sidebar->hide();
        sidebar_toggle_btn->setText(QStringLiteral("◀"));
        sidebar_toggle_btn->setToolTip(QStringLiteral("展开侧边栏"));
    } else {
        _search_sidebar->show();
        sidebar_toggle_btn->setText(QStringLiteral("▶"));
        sidebar_toggle_btn->setToolTip(QStringLiteral("折叠侧边栏"));
        int side = 260;
        if (host_.window_config) {
            const Json stored = host_.window_config->get_file_search_sidebar_width();
            if (stored.is_number() && stored.get<double>() > 0)
                side = int(stored.get<double>());
        }
        _search_splitter->setSizes({std::max(_search_splitter->width() - side, 320), side});
    }
    _sync_search_row_to_splitter();
}

void FileSearchFeature::_search_paste_toggle()
{
    if (!search_edit || !search_paste_btn)
        return;
    if (search_paste_btn->text() == QStringLiteral(" 粘贴 ")) {
        search_edit->setText(QApplication::clipboard()->text().trimmed());
        search_paste_btn->setText(QStringLiteral(" 清空 "));
    } else {
        search_edit->clear();
        search_paste_btn->setText(QStringLiteral(" 粘贴 "));
    }
}

void FileSearchFeature::_search_update_paste_btn(const QString& text)
{
    if (search_paste_btn)
        search_paste_btn->setText(text.isEmpty() ? QStringLiteral(" 粘贴 ") : QStringLiteral(" 清空 "));
}

void FileSearchFeature::_on_search_splitter_moved()
{
    if (_search_sidebar && host_.window_config && _search_sidebar->width() > 0)
        host_.window_config->set_file_search_sidebar_width(_search_sidebar->width());
    _sync_search_row_to_splitter();
}

void FileSearchFeature::_save_file_table_columns()
{
    ResultTable* table = file_result_table;
    if (!table || !host_.window_config || table->_programmatic || !table->left_button_held())
        return;
    Json widths = Json::array();
    for (int c = 0; c < table->columnCount(); ++c) {
        const int w = table->columnWidth(c);
        if (w <= 0)
            return;
        widths.push_back(w);
    }
    Json manual = Json::array();
    for (int c : table->_user_widths.keys())
        manual.push_back(c);
    host_.window_config->set_file_search_column_widths(widths, manual);
}

} // namespace brindle

#include "moc_file_search_feature.cpp"
