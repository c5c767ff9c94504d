#include "Calendar/festivals/festival_manager_window.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/grid_enter_keys.h"
#include "Calendar/core/widgets/list_manager_helpers.h"
#include "Calendar/core/record_ids.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/festivals/festival_host.h"
#include "Calendar/festivals/festival_rule_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brindle {
namespace {

QString name_text(const Json& record)
{
    if (record.is_object()) {
        const auto it = record.find("name");
        if (it != record.end())
            return json_display_text(*it);
    }
    return QStringLiteral("?");
}

} // namespace

FestivalManagerWindow::FestivalManagerWindow(FestivalHost& host, FestivalDialogs& dialogs)
    : QDialog(host.main_window()), host_(host), dialogs_(dialogs)
{
    setWindowTitle(QStringLiteral("自定义节日管理"));
    resize(800, 500);
    auto* layout = new QVBoxLayout(this);

    ui_.tree = new QTreeWidget(this);
    ui_.tree->setHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("日期规则")});
    ui_.tree->setRootIsDecorated(false);
    ui_.tree->setAlternatingRowColors(true);
    _mgr_enable_row_multiselect(ui_.tree);
    new GridEnterKeys(ui_.tree);
    QHeaderView* header = ui_.tree->header();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    const int widths[] = {80, 400, 150, 150};
    for (int c = 0; c < 4; ++c) {
        ui_.tree->setColumnWidth(c, widths[c]);
        ui_.tree->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    refresh_tree();
    layout->addWidget(ui_.tree);

    ui_.add_btn = new QPushButton(QStringLiteral("新增"), this);
    ui_.edit_btn = new QPushButton(QStringLiteral("编辑"), this);
    ui_.del_btn = new QPushButton(QStringLiteral("删除"), this);
    ui_.close_btn = new QPushButton(QStringLiteral("关闭"), this);
    ui_.settings_btn = new QPushButton(QStringLiteral("设置"), this);
    ui_.settings_btn->setToolTip(QStringLiteral("法定假日更新设置：自动更新时间、数据源、立即手动更新"));
    std::tie(ui_.top_btn, ui_.bottom_btn) = _mgr_nav_buttons(ui_.tree);
    ui_.fest_up_btn = new QPushButton(QStringLiteral("数据上传"), this);
    ui_.fest_down_btn = new QPushButton(QStringLiteral("数据下载"), this);

    keep_enter_off({ui_.del_btn, ui_.fest_up_btn, ui_.fest_down_btn});

    QPointer<FestivalManagerWindow> self(this);
    connect(ui_.fest_up_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("FestivalManagerWindow.upload"), [this] {
                CustomFestivalManager* manager = &host_.festival_manager();
                host_.cloud_sync(QStringLiteral("upload"), QStringLiteral("festivals"), {custom_festivals_file()},
                                 [manager] { manager->reload(); }, {});
            }));
    connect(ui_.fest_down_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("FestivalManagerWindow.download"), [this, self] {
                CustomFestivalManager* manager = &host_.festival_manager();
                // The transfer may end after this window has closed.
                host_.cloud_sync(
                    QStringLiteral("download"), QStringLiteral("festivals"), {custom_festivals_file()},
                    [manager] { manager->reload(); },
                    [self] {
                        if (self)
                            self->refresh_tree();
                    });
            }));

    auto* btn_layout = new QHBoxLayout();
    btn_layout->addStretch();
    for (QPushButton* b : {ui_.add_btn, ui_.edit_btn, ui_.del_btn, ui_.top_btn, ui_.bottom_btn, ui_.settings_btn,
                           ui_.fest_up_btn, ui_.fest_down_btn, ui_.close_btn})
        btn_layout->addWidget(b);
    btn_layout->addStretch();
    layout->addLayout(btn_layout);

    connect(ui_.tree, &QTreeWidget::itemDoubleClicked, this,
            safe_slot(QStringLiteral("FestivalManagerWindow.edit_festival_by_item"),
                      [this](QTreeWidgetItem* item, int) { edit_festival_by_item(item); }));
    connect(ui_.add_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("FestivalManagerWindow.add_festival"), [this] { add_festival(); }));
    connect(ui_.edit_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("FestivalManagerWindow.edit_festival"), [this] { edit_festival(); }));
    connect(ui_.del_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("FestivalManagerWindow.del_festival"), [this] { del_festival(); }));
    connect(
        ui_.settings_btn, &QPushButton::clicked, this,
        safe_slot(QStringLiteral("FestivalManagerWindow.settings"), [this] { dialogs_.open_holiday_settings(this); }));
    connect(ui_.close_btn, &QPushButton::clicked, this, &QDialog::accept);
}

void FestivalManagerWindow::refresh_tree()
{
    ui_.tree->clear();
    const Json& festivals = host_.festival_manager().festivals();
    if (festivals.empty()) {
        auto* item = new QTreeWidgetItem(
            QStringList{QString(), QStringLiteral("暂无节日，请点击“新增”添加"), QString(), QString()});
        item->setForeground(1, QColor(100, 100, 100));
        ui_.tree->addTopLevelItem(item);
        ui_.tree->expandAll();
        return;
    }
    int n = 0;
    int damaged = 0;
    for (const Json& record : festivals) {
        ++n;
        if (!festival_rule_complete(record))
            ++damaged;
        auto* item = new QTreeWidgetItem(
            QStringList{QString::number(n), name_text(record), festival_kind_text(record), festival_rule_text(record)});
        for (int c = 0; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        if (const auto id = record_id(record))
            item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(*id));
        ui_.tree->addTopLevelItem(item);
    }
    ui_.tree->expandAll();
    if (damaged > 0)
        _log_note(
            QStringLiteral("custom_festivals.json: %1 records with missing or invalid fields listed").arg(damaged));
}

std::optional<Json> FestivalManagerWindow::record_of(QTreeWidgetItem* item) const
{
    if (!item)
        return std::nullopt;
    const QVariant id = item->data(0, Qt::UserRole);
    if (!id.isValid())
        return std::nullopt;
    for (const Json& record : host_.festival_manager().festivals()) {
        if (record_id(record) == id.toLongLong())
            return record;
    }
    return std::nullopt;
}

std::function<void()> FestivalManagerWindow::after_festival_edit()
{
    QPointer<FestivalManagerWindow> self(this);
    FestivalHost* host = &host_;
    return [self, host] {
        if (self)
            self->refresh_tree();
        host->refresh_calendar();
    };
}

void FestivalManagerWindow::add_festival()
{
    dialogs_.festival_edit_dialog(ui_.tree, std::nullopt, after_festival_edit());
}

void FestivalManagerWindow::edit_record(const Json& record)
{
    dialogs_.festival_edit_dialog(ui_.tree, record, after_festival_edit());
}

void FestivalManagerWindow::edit_festival()
{
    if (const auto record = record_of(ui_.tree->currentItem()))
        edit_record(*record);
}

void FestivalManagerWindow::edit_festival_by_item(QTreeWidgetItem* item)
{
    if (const auto record = record_of(item))
        edit_record(*record);
}

void FestivalManagerWindow::del_festival()
{
    QList<long long> ids;
    for (QTreeWidgetItem* item : _mgr_selected_items(ui_.tree)) {
        const QVariant id = item->data(0, Qt::UserRole);
        if (id.isValid())
            ids << id.toLongLong();
    }
    if (ids.isEmpty())
        return;
    const QString question =
        ids.size() > 1 ? QStringLiteral("删除选中的 %1 个节日？").arg(ids.size()) : QStringLiteral("删除该节日？");
    if (ZhMessageBox::question(this, QStringLiteral("确认"), question) != QMessageBox::Yes)
        return;
    CustomFestivalManager& manager = host_.festival_manager();
    // One write for the whole selection, however large.
    saved_or_reported(this, [&] { manager.delete_festivals({ids.begin(), ids.end()}); });
    refresh_tree();
    host_.refresh_calendar();
}

} // namespace brindle

#include "moc_festival_manager_window.cpp"
