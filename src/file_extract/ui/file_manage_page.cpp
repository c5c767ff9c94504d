#include "file_extract/ui/file_manage_page.h"

#include "Calendar/core/widgets/placeholder_ink.h"
#include "Calendar/core/widgets/resize_hook.h"
#include "Calendar/core/widgets/tool_page_sheets.h"
#include "Calendar/core/widgets/tool_page_style.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "file_extract/fm_compact_font.h"
#include "file_extract/fm_scan_db.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/fm_highlight_delegate.h"
#include "file_extract/ui/fm_run_controller.h"
#include "file_extract/ui/fm_table_view.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brindle {

namespace {

const char* const kFmEditStyle =
    "QLineEdit { border: 1px solid #a8a8a8; border-radius: 4px; padding: 5px 8px; background-color: #ffffff; "
    "color: #333333; } QLineEdit:focus { border-color: #4a86ff; }";
const char* const kFmComboStyle =
    "QComboBox { border: 1px solid #a8a8a8; border-radius: 4px; padding: 4px 6px; background-color: #ffffff; "
    "color: #333333; } QComboBox:focus { border-color: #4a86ff; } QComboBox::drop-down { border: none; width: 0px; "
    "background-color: transparent; } QComboBox::down-arrow { image: none; width: 0px; height: 0px; }";
const char* const kFmExecStyle =
    "QPushButton { padding: 6px 0px; border: 1px solid #4a86ff; border-radius: 4px; background-color: #4a86ff; "
    "color: #fff; } QPushButton:hover { background-color: #3a76ef; }";
// The run button's red is a shade deeper than #ff6b6b (2.8:1 under its
// white text), just enough to read at 3:1; its hover and pressed reds read as
// they are.
const char* const kFmExecRedStyle =
    "QPushButton { padding: 6px 0px; border: 1px solid #f46666; border-radius: 4px; background-color: #f46666; "
    "color: #fff; } QPushButton:hover { background-color: #ff4d4d; border-color: #ff4d4d; } QPushButton:pressed { "
    "background-color: #f03e3e; border-color: #f03e3e; } QPushButton:disabled { background-color: #f3c9c9; "
    "border-color: #e8b4b4; color: #ffffff; }";
// The cancel button stands out while a run can be stopped and greys out
// otherwise; without a sheet of its own the page's transparent background
// left the disabled button invisible.
const char* const kFmCancelStyle =
    "QPushButton { padding: 6px 0px; border: 1px solid #ff6b6b; border-radius: 4px; background-color: #ffffff; "
    "color: #e03131; } QPushButton:hover { background-color: #fff0f0; } QPushButton:pressed { background-color: "
    "#ffe3e3; } QPushButton:disabled { border-color: #c4c4c4; background-color: #ebebeb; color: #9a9a9a; }";
const QString kFmPaste = QStringLiteral(" 粘贴 ");
const QString kFmClear = QStringLiteral(" 清空 ");

QPushButton* fm_button(const QString& text, const char* style, const QString& tip = QString())
{
    auto* b = new QPushButton(text);
    set_widget_style_sheet(b, QString::fromUtf8(style));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

QComboBox* fm_combo(const QStringList& items)
{
    auto* combo = new QComboBox;
    combo->addItems(items);
    set_widget_style_sheet(combo, QString::fromUtf8(kFmComboStyle));
    // The list opens as wide as its longest text, not as the box, which
    // the style sheet keeps narrow enough to cut "单层级文件夹内文件".
    QAbstractItemView* list = combo->view();
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const QString& item : items)
        widest = std::max(widest, metrics.horizontalAdvance(item));
    list->setTextElideMode(Qt::ElideNone);
    list->setMinimumWidth(widest + 2 * metrics.height());
    return combo;
}

} // namespace

const QStringList& FileManagePage::fm_columns()
{
    static const QStringList columns = {QStringLiteral("路径/关键字"), QStringLiteral("文件名/新文件名"),
                                        QStringLiteral("文件夹"), QStringLiteral("查看文件"),
                                        QStringLiteral("文件内容")};
    return columns;
}

FileManagePage::FileManagePage(FileManagePageHost host, QWidget* parent, FmPageBuild build)
    : QWidget(parent), host_(std::move(host))
{
    build_fields();
    if (build == FmPageBuild::whole)
        build_rest();
}

FileManagePage::~FileManagePage() = default;

void FileManagePage::build_fields()
{
    set_widget_style_sheet(this, QStringLiteral("background-color: transparent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(build_row1());
    layout->addWidget(build_row2());
    layout->addWidget(build_row3());
}

void FileManagePage::build_rest()
{
    if (run_actions_)
        return;
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    build_grid();
    layout->addWidget(ui_.fm_grid, 1);
    ui_.fm_status = new QLabel(QStringLiteral("就绪"));
    ui_.fm_status->setTextFormat(Qt::PlainText); // it quotes file names
    layout->addWidget(ui_.fm_status);

    QObject* timer_owner = host_.timer_parent ? host_.timer_parent : this;
    ui_.fm_content_timer = new QTimer(timer_owner);
    ui_.fm_content_timer->setSingleShot(true);
    ui_.fm_content_timer->setInterval(80);
    ui_.fm_fill_timer = new QTimer(timer_owner);
    ui_.fm_fill_timer->setSingleShot(true);
    _fm_load_settings();
    run_actions_ = std::make_unique<FmRunController>(*this);
}

QWidget* FileManagePage::build_row1()
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QString label_style = tool_label_qss(host_.accent);
    const QString toggle_tip = QStringLiteral("输入框为空时点击粘贴剪贴板内容；有内容时点击清空。");
    struct Field {
        QString label, placeholder, tip;
        QLineEdit** edit;
        QPushButton** toggle;
        void (FileManagePage::*browse)();
        void (FileManagePage::*flip)();
    };
    const Field fields[] = {
        {QStringLiteral(" 原文件路径 "), QStringLiteral("原文件夹路径，如 D:\\资料"),
         QStringLiteral("选择要扫描的源文件夹，将递归扫描其下所有文件与文件夹。"), &ui_.fm_src_edit,
         &ui_.fm_src_toggle_btn, &FileManagePage::_fm_browse_src, &FileManagePage::_fm_src_toggle},
        {QStringLiteral(" 新文件路径 "), QStringLiteral("新文件夹路径（留空则原路径操作）"),
         QStringLiteral("重命名/复制后文件存放的目标文件夹；留空则直接在原路径操作。"), &ui_.fm_dst_edit,
         &ui_.fm_dst_toggle_btn, &FileManagePage::_fm_browse_dst, &FileManagePage::_fm_dst_toggle},
    };
    for (const Field& f : fields) {
        auto* label = new QLabel(f.label);
        set_widget_style_sheet(label, label_style);
        label->setToolTip(f.tip);
        labels_.append(label);
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(f.placeholder);
        set_widget_style_sheet(edit, QString::fromUtf8(kFmEditStyle));
        keep_placeholder_color(edit, readable_placeholder_color(QColor(0x33, 0x33, 0x33), Qt::white));
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setToolTip(f.tip);
        QPushButton* browse = fm_button(QStringLiteral(" 浏览 "), kFmExecStyle);
        QPushButton* toggle = fm_button(kFmPaste, kFmExecStyle, toggle_tip);
        *f.edit = edit;
        *f.toggle = toggle;
        const auto browse_slot = f.browse;
        const auto flip_slot = f.flip;
        connect(browse, &QPushButton::clicked, this, [this, browse_slot] { (this->*browse_slot)(); });
        connect(toggle, &QPushButton::clicked, this, [this, flip_slot] { (this->*flip_slot)(); });
        connect(edit, &QLineEdit::textChanged, this,
                [toggle](const QString& text) { toggle->setText(text.isEmpty() ? kFmPaste : kFmClear); });
        h->addWidget(label);
        h->addWidget(edit, 1);
        h->addWidget(browse);
        h->addWidget(toggle);
    }
    return row;
}

QWidget* FileManagePage::build_row2()
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QString label_style = tool_label_qss(host_.accent);
    const QStringList yes_no = {QStringLiteral("否"), QStringLiteral("是")};
    const QString mode_tip =
        QStringLiteral("决定扫描范围：各层级/单层级、文件夹内文件名或文件夹名；即提取并展示的文件名来源。");
    const QString read_tip =
        QStringLiteral("选“是”读取文件内容（仅限 txt 文本，乱码请先用编辑软件转为系统默认编码），结果展示在最后一列。");
    struct Option {
        QString label;
        QStringList items;
        QString tip;
        QComboBox** combo;
    };
    const Option options[] = {
        {QStringLiteral("按文件夹重命名"), yes_no, QString(), &ui_.fm_opt_rename},
        {QStringLiteral("提取文件名方式"), fm_scan_modes(), mode_tip, &ui_.fm_opt_mode},
        {QStringLiteral("复制所有文件"), yes_no, QString(), &ui_.fm_opt_copy},
        {QStringLiteral("读取文件内容"), yes_no, read_tip, &ui_.fm_opt_read},
    };
    for (const Option& o : options) {
        auto* label = new QLabel(o.label);
        set_widget_style_sheet(label, label_style);
        labels_.append(label);
        QComboBox* combo = fm_combo(o.items);
        if (!o.tip.isEmpty()) {
            label->setToolTip(o.tip);
            combo->setToolTip(o.tip);
        }
        *o.combo = combo;
        h->addWidget(label);
        h->addWidget(combo);
    }
    h->addStretch();
    ui_.fm_exec_btn = fm_button(QStringLiteral(" 执行 "), kFmExecRedStyle);
    ui_.fm_cancel_btn = fm_button(QStringLiteral(" 取消 "), kFmCancelStyle,
                                  QStringLiteral("停止当前后台扫描（扫描阶段可随时停止，已扫结果保留显示）。"));
    ui_.fm_cancel_btn->setEnabled(false);
    connect(ui_.fm_exec_btn, &QPushButton::clicked, this, [this] { run_actions_->execute(); });
    connect(ui_.fm_cancel_btn, &QPushButton::clicked, this, [this] { run_actions_->cancel_scan(); });
    h->addWidget(ui_.fm_exec_btn);
    h->addWidget(ui_.fm_cancel_btn);
    return row;
}

QWidget* FileManagePage::build_row3()
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    struct Command {
        QString text, tip;
        std::function<void()> run;
    };
    const Command batch[] = {
        {QStringLiteral(" 复制文件 "),
         QStringLiteral(
             "按列表第一列（路径/关键字）中的关键字，从原文件夹递归检索匹配文件，分别复制到新文件夹下以关键字"
             "命名的子目录中。"),
         [this] { run_actions_->copy_by_keywords(); }},
        {QStringLiteral(" 新建文件夹 "),
         QStringLiteral("按「路径/关键字」列单元格内容，在原文件路径中逐一新建文件夹。"),
         [this] { run_actions_->new_folders(); }},
        {QStringLiteral(" 文件上移 "),
         QStringLiteral("将「路径/关键字」列路径内所有层级子文件夹中的文件上移一层，随后删除因此产生的空文件夹。"),
         [this] { run_actions_->move_up(); }},
        {QStringLiteral(" 重命名 "),
         QStringLiteral(
             "将「路径/关键字」列的文件/文件夹重命名为「文件名/新文件名」列的名称；前者填完整路径，后者只填文件"
             "夹名或文件名。"),
         [this] { run_actions_->rename_items(); }},
    };
    const Command grid[] = {
        {QStringLiteral(" 清空列表 "), QStringLiteral("清空文件管理列表的所有行。"), [this] { _fm_clear_grid(); }},
        {QStringLiteral(" 添加行 "), QStringLiteral("在文件管理列表末尾追加一行。"),
         [this] { ui_.fm_grid->insertRow(ui_.fm_grid->rowCount()); }},
        {QStringLiteral(" 添加列 "), QStringLiteral("在文件管理列表末尾追加一列。"), [this] { _fm_add_column(); }},
        {QStringLiteral(" 导入 "),
         QStringLiteral("从 Excel 第一个工作表导入数据到列表（首行若为当前表头则自动跳过）。"),
         [this] { _fm_import_excel(); }},
        {QStringLiteral(" 导出 "), QStringLiteral("将列表当前所有行、列导出到 Excel 第一个工作表（含表头）。"),
         [this] { _fm_export_excel(); }},
    };
    auto add = [&](const Command& c) {
        QPushButton* b = fm_button(c.text, kFmExecStyle, c.tip);
        connect(b, &QPushButton::clicked, this, c.run);
        h->addWidget(b);
    };
    for (const Command& c : batch)
        add(c);
    h->addStretch();
    for (const Command& c : grid)
        add(c);
    return row;
}

void FileManagePage::build_grid()
{
    ui_.fm_grid = new FMTableView;
    ui_.fm_model = new FMTableModel(fm_columns(), ui_.fm_grid);
    ui_.fm_grid->setModel(ui_.fm_model);
    ui_.fm_grid->setRowCount(20);
    ui_.fm_grid->setAlternatingRowColors(false);
    style_grid(host_.accent);
    set_widget_style_sheet(ui_.fm_grid->viewport(), QStringLiteral("background-color: transparent;"));
    layout_.restore(host_.load_column_widths());
    connect(ui_.fm_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int index, int old_size, int new_size) { _fm_on_section_resized(index, old_size, new_size); });
    // The header narrows and widens with the rows' scroll bar as well as
    // with the window: the columns follow it either way.
    new ResizeHook(ui_.fm_grid->horizontalHeader(), [this] { _fm_ensure_columns(); });
    ui_.fm_grid->setHorizontalHeaderLabels(fm_columns());
    ui_.fm_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    fit_rows_to_font();
    for (int c = 0; c < ui_.fm_grid->columnCount(); ++c)
        ui_.fm_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);
    ui_.fm_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter | Qt::AlignVCenter);
    ui_.fm_grid->setItemDelegate(new FmRowColHighlightDelegate(ui_.fm_grid, ui_.fm_grid));
    connect(ui_.fm_grid, &FMTableView::itemSelectionChanged, this, [this] { _fm_highlight_changed(); });
    connect(ui_.fm_grid, &FMTableView::cellClicked, this, [this](int r, int c) { _fm_cell_clicked(r, c); });
    connect(ui_.fm_model, &FMTableModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles) {
                _fm_on_names_changed(top_left, bottom_right, roles);
            });
    connect(ui_.fm_grid, &FMTableView::cell_writes_began, this, [this] { _fm_cell_writes_began(); });
    connect(ui_.fm_grid, &FMTableView::cell_writes_ended, this, [this] { _fm_cell_writes_ended(); });
    connect(ui_.fm_grid, &FMTableView::font_changed, this, [this] { fit_rows_to_font(); });
    connect(ui_.fm_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (run_actions_)
            run_actions_->schedule_content_load();
    });
}

void FileManagePage::_fm_grid_resized()
{
    _fm_ensure_columns();
    if (run_actions_) // none yet while the page is being built
        run_actions_->schedule_content_load();
}

void FileManagePage::fit_rows_to_font()
{
    const int natural = ui_.fm_grid->fontMetrics().height() + 6;
    ui_.fm_grid->set_row_heights(natural, natural * 2 / 3);
    // Compact rows get a font whose lines fit them (a row's last pixel is
    // the grid line), their numbers too; the editor of a lifted row keeps
    // the grid's own font.
    const QFont compact_font = fm_font_fitting(ui_.fm_grid->font(), ui_.fm_grid->compact_row_h() - 1);
    ui_.fm_model->set_cell_font(compact_font);
    ui_.fm_grid->verticalHeader()->setFont(compact_font);
    // The header's own minimum would keep rows at a line's height.
    ui_.fm_grid->verticalHeader()->setMinimumSectionSize(
        std::max(1, std::min(ui_.fm_grid->compact_row_h(), ui_.fm_grid->verticalHeader()->minimumSectionSize())));
    ui_.fm_grid->verticalHeader()->setDefaultSectionSize(ui_.fm_grid->compact_row_h());
}

void FileManagePage::style_grid(const QString& text)
{
    set_widget_style_sheet(ui_.fm_grid, tool_grid_qss(text));
    set_widget_style_sheet(ui_.fm_grid->horizontalHeader(), tool_header_qss(text));
    set_widget_style_sheet(ui_.fm_grid->verticalHeader(), tool_header_qss(text));
}

void FileManagePage::restyle(const ToolPageStyle& style)
{
    const QString text = style.text.name();
    host_.accent = text;
    for (QLabel* label : labels_)
        set_widget_style_sheet(label, tool_label_qss(text));
    if (!ui_.fm_grid)
        return; // the rest is built on a later turn, in the accent kept here
    set_widget_style_sheet(ui_.fm_status, tool_label_qss(text));
    style_grid(text);
}

void FileManagePage::_fm_load_settings()
{
    const JsonLoadResult loaded = load_json_ex(host_.settings_file, Json::object());
    settings_guard_.remember(host_.settings_file,
                             loaded.value.is_object() ? loaded.status : JsonLoadStatus::Unreadable);
    const Json& data = loaded.value;
    if (!data.is_object())
        return;
    auto text_of = [&data](const char* key) {
        const auto it = data.find(key);
        return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    if (const QString src = text_of("src"); !src.isEmpty())
        ui_.fm_src_edit->setText(src);
    if (const QString dst = text_of("dst"); !dst.isEmpty())
        ui_.fm_dst_edit->setText(dst);
    const std::pair<QComboBox*, const char*> combos[] = {
        {ui_.fm_opt_rename, "rename"}, {ui_.fm_opt_mode, "mode"}, {ui_.fm_opt_copy, "copy"}, {ui_.fm_opt_read, "read"}};
    for (const auto& [combo, key] : combos) {
        const QString value = text_of(key);
        if (value.isEmpty())
            continue;
        const int index = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
}

void FileManagePage::_fm_save_settings()
{
    Json data = Json::object();
    data["src"] = ui_.fm_src_edit->text().trimmed().toStdString();
    data["dst"] = ui_.fm_dst_edit->text().trimmed().toStdString();
    data["rename"] = ui_.fm_opt_rename->currentText().toStdString();
    data["mode"] = ui_.fm_opt_mode->currentText().toStdString();
    data["copy"] = ui_.fm_opt_copy->currentText().toStdString();
    data["read"] = ui_.fm_opt_read->currentText().toStdString();
    settings_guard_.before_write(host_.settings_file);
    save_json(host_.settings_file, data);
}

void FileManagePage::browse_into(QLineEdit* edit, const QString& title)
{
    // Paths keep the host's separators: no "/" becomes "\" on Linux.
    const QString chosen = zh_get_existing_directory(window(), title, edit->text());
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void FileManagePage::_fm_browse_src()
{
    browse_into(ui_.fm_src_edit, QStringLiteral("选择原文件夹"));
}

void FileManagePage::_fm_browse_dst()
{
    browse_into(ui_.fm_dst_edit, QStringLiteral("选择新文件夹"));
}

void FileManagePage::toggle_field(QLineEdit* edit, QPushButton* button)
{
    if (button->text() == kFmPaste) {
        edit->setText(QApplication::clipboard()->text().trimmed());
        button->setText(kFmClear);
    } else {
        edit->clear();
        button->setText(kFmPaste);
    }
}

void FileManagePage::_fm_src_toggle()
{
    toggle_field(ui_.fm_src_edit, ui_.fm_src_toggle_btn);
}

void FileManagePage::_fm_dst_toggle()
{
    toggle_field(ui_.fm_dst_edit, ui_.fm_dst_toggle_btn);
}

void FileManagePage::defer(int ms, std::function<void()> fn, const QString& key)
{
    if (host_.defer) {
        host_.defer(ms, std::move(fn), key);
        return;
    }
    QTimer::singleShot(ms, this, std::move(fn));
}

} // namespace brindle

#include "moc_file_manage_page.cpp"
