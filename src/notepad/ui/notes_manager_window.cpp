#include "Calendar/core/widgets/widget_style_sheet.h"
#include "notepad/ui/notes_manager_window.h"

#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/grid_enter_keys.h"
#include "Calendar/core/widgets/list_manager_helpers.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "notepad/note_record.h"
#include "notepad/notepad_manager.h"
#include "notepad/notes_transfer_commands.h"
#include "notepad/ui/notepad_feature.h"
#include "notepad/ui/notes_table_model.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>
#include <set>

namespace brindle {
namespace {

const char* const kBtnPad = "padding-left:5px;padding-right:5px;padding-top:5px;padding-bottom:5px;";

QPushButton* _pad_btn(QPushButton* button)
{
    set_widget_style_sheet(button, QString::fromLatin1(kBtnPad));
    button->setMinimumHeight(QFontMetrics(button->font()).height() + 12);
    return button;
}

void fit_width(QPushButton* button)
{
    const int text_width = QFontMetrics(button->font()).horizontalAdvance(button->text());
    button->setFixedWidth(std::max(40, text_width + 22));
}

QPushButton* _nbtn(const QString& text, const QString& tooltip, QWidget* parent)
{
    auto* button = _pad_btn(new QPushButton(text, parent));
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    button->setAutoDefault(false);
    fit_width(button);
    return button;
}

} // namespace

NotesManagerWindow::NotesManagerWindow(NotepadFeature& feature)
    : QDialog(nullptr), feature_(feature), commands_(std::make_unique<NotesTransferCommands>(feature))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(900, 500);
    build_ui();
    show_saving(feature_.notepad_manager().saving());
}

void NotesManagerWindow::showEvent(QShowEvent* event)
{
    // Without a parent the window would stand on a hidden leader window, and
    // each box of its commands (which sit on the main window) would leave it
    // behind the main window once answered.
    QWidget* main = feature_.main_window() ? feature_.main_window()->window() : nullptr;
    if (main && !main->windowHandle())
        main->winId(); // its window is made before it is shown: the manager may open first
    if (QWindow* own = windowHandle(); own && main)
        own->setTransientParent(main->windowHandle());
    QDialog::showEvent(event);
}

void NotesManagerWindow::show_saving(bool saving)
{
    setWindowTitle(saving ? QStringLiteral("记事本管理（正在保存…）") : QStringLiteral("记事本管理"));
}

NotesManagerWindow::~NotesManagerWindow() = default;

void NotesManagerWindow::build_ui()
{
    auto* layout = new QVBoxLayout(this);
    ui_.table = new QTableView(this);
    model_ = new NotesTableModel(feature_.notepad_manager(), ui_.table);
    ui_.table->setModel(model_);
    ui_.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui_.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    new GridEnterKeys(ui_.table);
    ui_.table->setAlternatingRowColors(true);
    ui_.table->verticalHeader()->setVisible(false);
    QHeaderView* header = ui_.table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    ui_.table->setColumnWidth(0, 60);
    ui_.table->setColumnWidth(1, 180);
    layout->addWidget(ui_.table, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    ui_.add_btn = _nbtn(QStringLiteral("添加"), QStringLiteral("新增一条记事"), this);
    ui_.edit_btn = _nbtn(QStringLiteral("编辑"), QStringLiteral("编辑选中的记事"), this);
    ui_.del_btn = _nbtn(QStringLiteral("删除"), QStringLiteral("删除选中的记事（可多选）"), this);
    ui_.crypto_btn =
        _nbtn(QStringLiteral("加密"), QStringLiteral("加密选中的记事（设置密码）／解密已加密的记事"), this);
    auto [top, bottom] = _mgr_nav_buttons(ui_.table);
    ui_.top_btn = _pad_btn(top);
    ui_.bottom_btn = _pad_btn(bottom);
    fit_width(ui_.top_btn);
    fit_width(ui_.bottom_btn);
    ui_.note_up_btn = _nbtn(QStringLiteral("上传"),
                            QStringLiteral("把本地全部记事加密上传到云端（含已加密记事；会覆盖云端同名数据）"), this);
    ui_.note_down_btn = _nbtn(QStringLiteral("下载"), QStringLiteral("从云端取回记事并覆盖本地（含已加密记事）"), this);
    ui_.imp_btn = _nbtn(QStringLiteral("导入"), QStringLiteral("从 Excel(.xlsx) 导入记事，追加到现有列表末尾"), this);
    ui_.exp_btn = _nbtn(QStringLiteral("导出"),
                        QStringLiteral("把记事导出为 Excel(.xlsx)，加密记事也会导出（可输密码解密）"), this);
    ui_.show_notepad_checkbox = new QCheckBox(QStringLiteral("在任务栏显示"), this);
    ui_.close_btn = new QPushButton(QStringLiteral("关闭"), this);
    ui_.close_btn->setAutoDefault(false);
    for (QWidget* w : {static_cast<QWidget*>(ui_.add_btn), static_cast<QWidget*>(ui_.edit_btn),
                       static_cast<QWidget*>(ui_.del_btn), static_cast<QWidget*>(ui_.crypto_btn),
                       static_cast<QWidget*>(ui_.top_btn), static_cast<QWidget*>(ui_.bottom_btn)})
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(ui_.note_up_btn), static_cast<QWidget*>(ui_.note_down_btn),
                       static_cast<QWidget*>(ui_.imp_btn), static_cast<QWidget*>(ui_.exp_btn),
                       static_cast<QWidget*>(ui_.show_notepad_checkbox), static_cast<QWidget*>(ui_.close_btn)})
        row->addWidget(w);
    layout->addLayout(row);

    bool show = true;
    if (Config* config = feature_.config()) {
        const Json value = config->get("show_notepad_btn", true);
        show = value.is_boolean() ? value.get<bool>() : !value.is_null();
    }
    ui_.show_notepad_checkbox->setChecked(show);

    connect(ui_.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { update_crypto_btn_label(); });
    connect(ui_.note_up_btn, &QPushButton::clicked, this, [this] { sync(QStringLiteral("upload")); });
    connect(ui_.note_down_btn, &QPushButton::clicked, this, [this] { sync(QStringLiteral("download")); });
    connect(ui_.show_notepad_checkbox, &QCheckBox::toggled, this, &NotesManagerWindow::on_show_notepad_toggled);
    connect(ui_.table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { edit_note_by_row(index.row()); });
    connect(ui_.add_btn, &QPushButton::clicked, this, &NotesManagerWindow::add_note);
    connect(ui_.edit_btn, &QPushButton::clicked, this, &NotesManagerWindow::edit_note);
    connect(ui_.del_btn, &QPushButton::clicked, this, [this] { in_front([this] { del_note(); }); });
    connect(ui_.crypto_btn, &QPushButton::clicked, this, &NotesManagerWindow::on_crypto_btn);
    connect(ui_.imp_btn, &QPushButton::clicked, this, [this] { in_front([this] { commands_->import_notes(); }); });
    connect(ui_.exp_btn, &QPushButton::clicked, this, [this] { in_front([this] { commands_->export_notes(); }); });
    connect(ui_.close_btn, &QPushButton::clicked, this, &QDialog::accept);
}

std::function<void()> NotesManagerWindow::refresh_callback(NotepadFeature& feature)
{
    QPointer<NotepadFeature> guard = &feature;
    return [guard] {
        if (!guard)
            return;
        if (NotesManagerWindow* window = guard->notepad_window())
            window->refresh_table();
    };
}

void NotesManagerWindow::in_front(const std::function<void()>& command)
{
    // The command's boxes sit on the main window, and closing one brings
    // that window up: the manager comes back in front of it afterwards.
    const auto forward = qScopeGuard([this] {
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });
    command();
}

void NotesManagerWindow::refresh_table()
{
    model_->reset();
    if (model_->rowCount() > 0)
        ui_.table->selectRow(0);
    update_crypto_btn_label();
}

int NotesManagerWindow::selected_note_index() const
{
    const int row = ui_.table->currentIndex().row();
    const int n = static_cast<int>(feature_.notepad_manager().notes().size());
    return row >= 0 && row < n ? row : -1;
}

void NotesManagerWindow::add_note()
{
    feature_.notepad_edit_dialog(std::nullopt, refresh_callback(feature_));
}

void NotesManagerWindow::open_note_at(int index)
{
    const Json note = feature_.notepad_manager().notes()[static_cast<size_t>(index)];
    if (_note_is_locked(note)) {
        if (const auto id = note_id(note))
            feature_._notepad_unlock_dialog(*id, refresh_callback(feature_));
        return;
    }
    feature_.notepad_edit_dialog(note, refresh_callback(feature_));
}

void NotesManagerWindow::edit_note()
{
    const int index = selected_note_index();
    if (index >= 0)
        open_note_at(index);
}

void NotesManagerWindow::edit_note_by_row(int row)
{
    if (row >= 0 && row < static_cast<int>(feature_.notepad_manager().notes().size()))
        open_note_at(row);
}

void NotesManagerWindow::del_note()
{
    std::set<int> rows;
    for (const QModelIndex& index : ui_.table->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (rows.empty() && ui_.table->currentIndex().isValid())
        rows.insert(ui_.table->currentIndex().row());
    const Json& notes = feature_.notepad_manager().notes();
    std::vector<qint64> ids;
    for (const int row : rows) {
        if (row < static_cast<int>(notes.size())) {
            if (const auto id = note_id(notes[static_cast<size_t>(row)]))
                ids.push_back(*id);
        }
    }
    if (ids.empty())
        return;
    const QString text =
        ids.size() > 1 ? QStringLiteral("删除选中的 %1 个记事？").arg(ids.size()) : QStringLiteral("删除该记事？");
    if (ZhMessageBox::question(feature_.main_window(), QStringLiteral("确认"), text, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    NotepadManager& store = feature_.notepad_manager();
    const bool removed = store.delete_notes(ids) > 0;
    refresh_table();
    const QPointer<NotepadFeature> feature = &feature_;
    const QPointer<NotesManagerWindow> self(this);
    const auto written = [feature, self, ids](bool saved) {
        if (!feature)
            return;
        if (!saved) {
            // Not saved: the notes stay (back in the list once the write
            // has failed), and so do their editors.
            if (self)
                self->refresh_table();
            if (const auto& why = feature->notepad_manager().save_error())
                ZhMessageBox::warning(feature->main_window(), QStringLiteral("保存失败"), *why);
            return;
        }
        for (const qint64 id : ids)
            feature->_close_note_edit_win(QString::number(id));
    };
    if (removed)
        store.when_written(written);
    else
        written(false);
}

void NotesManagerWindow::update_crypto_btn_label()
{
    const int index = selected_note_index();
    const bool locked = index >= 0 && _note_is_locked(feature_.notepad_manager().notes()[static_cast<size_t>(index)]);
    ui_.crypto_btn->setText(locked ? QStringLiteral("解密") : QStringLiteral("加密"));
}

void NotesManagerWindow::on_crypto_btn()
{
    const int index = selected_note_index();
    if (index < 0) {
        in_front([this] {
            ZhMessageBox::information(feature_.main_window(), QStringLiteral("提示"),
                                      QStringLiteral("请先选择一条记事。"));
        });
        return;
    }
    const Json& note = feature_.notepad_manager().notes()[static_cast<size_t>(index)];
    const auto id = note_id(note);
    if (!id)
        return;
    if (_note_is_locked(note))
        feature_._notepad_unlock_dialog(*id, refresh_callback(feature_));
    else
        feature_._notepad_set_password_dialog(*id, refresh_callback(feature_));
}

void NotesManagerWindow::on_show_notepad_toggled(bool checked)
{
    if (Config* config = feature_.config())
        set_setting_or_tell(this, *config, "show_notepad_btn", checked, QStringLiteral("显示记事本按钮"));
    feature_.update_notepad_btn_visibility();
}

void NotesManagerWindow::sync(const QString& mode)
{
    // An upload would send the file without the change being written, and a
    // download's file would race the save's.
    if (feature_.notepad_manager().saving()) {
        ZhMessageBox::information(
            this, QStringLiteral("正在保存"),
            QStringLiteral("记事本正在保存刚才的修改，请等保存完成（标题栏不再显示「正在保存」）后再上传或下载。"));
        return;
    }
    // A download's list is read back like an opening, off the GUI thread;
    // the open table follows when it is in.
    QPointer<NotepadFeature> guard = &feature_;
    auto reload = [guard] {
        if (guard)
            guard->load_notes({});
    };
    feature_.cloud().cloud_sync(mode, QStringLiteral("notepad"), {notepad_file()}, reload, {},
                                feature_._notepad_msg_parent());
}

} // namespace brindle

#include "moc_notes_manager_window.cpp"
