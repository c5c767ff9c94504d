#include "brindle_cloud/ui/cloud_storage_dialog.h"

#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_storage.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_busy_line.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace brindle::cloud {

CloudStorageDialog::CloudStorageDialog(QWidget* host) : QDialog(host)
{
    setWindowTitle(QStringLiteral("云空间管理"));
    resize(500, 470);
    auto* layout = new QVBoxLayout(this);
    ui_.info = new QLabel;
    ui_.info->setWordWrap(true);
    layout->addWidget(ui_.info);
    ui_.lst = new QListWidget;
    layout->addWidget(ui_.lst, 1);
    ui_.total_lbl = new QLabel;
    ui_.total_lbl->setWordWrap(true);
    layout->addWidget(ui_.total_lbl);
    auto* buttons = new QHBoxLayout;
    ui_.sel_all_btn = new QPushButton(QStringLiteral("全选/全不选"));
    ui_.clear_btn = new QPushButton(QStringLiteral("数据清除"));
    ui_.refresh_btn = new QPushButton(QStringLiteral("刷新"));
    ui_.cancel_btn = new QPushButton(QStringLiteral("取消"));
    ui_.cancel_btn->setVisible(false);
    close_btn_ = new QPushButton(QStringLiteral("关闭"));
    buttons->addWidget(ui_.sel_all_btn);
    buttons->addStretch(1);
    buttons->addWidget(ui_.clear_btn);
    buttons->addWidget(ui_.refresh_btn);
    buttons->addWidget(ui_.cancel_btn);
    buttons->addWidget(close_btn_);
    layout->addLayout(buttons);
    keep_enter_off({ui_.clear_btn});
    enter_runs({ui_.lst});
    account_ = get_account();
    ui_.sel_all_btn->setEnabled(false);
    ui_.clear_btn->setEnabled(false);
    connect(ui_.sel_all_btn, &QPushButton::clicked, this, [this] { sel_all(); });
    connect(ui_.clear_btn, &QPushButton::clicked, this, [this] { do_clear(); });
    connect(ui_.refresh_btn, &QPushButton::clicked, this, [this] { refresh(); });
    busy_line_ = std::make_unique<CloudBusyLine>(this, ui_.info, ui_.cancel_btn);
    connect(ui_.cancel_btn, &QPushButton::clicked, this, [this] { busy_line_->cancel(); });
    connect(close_btn_, &QPushButton::clicked, this, &QDialog::accept);
}

QString CloudStorageDialog::_fmt_ts(const Json& v)
{
    if (v.is_null())
        return QStringLiteral("-");
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>()).left(16);
    return QString::fromStdString(v.dump());
}

void CloudStorageDialog::set_selection_enabled(bool on)
{
    ui_.sel_all_btn->setEnabled(on);
    ui_.clear_btn->setEnabled(on);
}

CloudStorageDialog::~CloudStorageDialog() = default;

void CloudStorageDialog::set_busy(const QString& line, const QString& change)
{
    set_selection_enabled(false);
    ui_.refresh_btn->setEnabled(false);
    if (change.isEmpty())
        busy_line_->begin(line);
    else
        busy_line_->begin_change(line, change);
}

bool CloudStorageDialog::finish_busy(bool ok)
{
    ui_.refresh_btn->setEnabled(true);
    if (busy_line_->finish(ok))
        return true;
    // A cancelled clearing's note stays after the lines of the list read after it.
    ui_.info->setText(busy_line_->take_note());
    return false;
}

void CloudStorageDialog::refresh()
{
    if (busy_line_->busy())
        return;
    ui_.lst->clear();
    ui_.total_lbl->clear();
    set_busy(QStringLiteral("正在读取云空间…"));
    const QString account = account_;
    run_async(
        this, [account] { return QVariant::fromValue(cloud_usage_detail(account)); },
        [this](bool ok, const QVariant& res) { on_detail(ok, res); });
}

void CloudStorageDialog::on_detail(bool ok, const QVariant& res)
{
    if (finish_busy(ok))
        return;
    if (!ok) {
        ui_.info->setText(QStringLiteral("读取云空间失败：%1").arg(res.toString()) + ui_.info->text());
        return;
    }
    const auto detail = res.value<std::vector<CloudUsageRow>>();
    long long total = 0;
    for (const CloudUsageRow& row : detail)
        total += row.size;
    ui_.total_lbl->setText(QStringLiteral("已使用：%1").arg(_fmt_bytes(double(total))));
    if (detail.empty()) {
        auto* placeholder = new QListWidgetItem(QStringLiteral("（暂无云数据，可到各管理窗口执行「数据上传」）"));
        placeholder->setFlags(Qt::NoItemFlags);
        ui_.lst->addItem(placeholder);
        return;
    }
    for (const CloudUsageRow& row : detail) {
        auto* item = new QListWidgetItem(QStringLiteral("%1     %2     （更新：%3）")
                                             .arg(row.name, _fmt_bytes(double(row.size)), _fmt_ts(row.updated_at)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, row.module);
        ui_.lst->addItem(item);
    }
    set_selection_enabled(true);
}

void CloudStorageDialog::sel_all()
{
    QList<QListWidgetItem*> checkable;
    for (int i = 0; i < ui_.lst->count(); ++i) {
        if (ui_.lst->item(i)->flags() & Qt::ItemIsUserCheckable)
            checkable << ui_.lst->item(i);
    }
    if (checkable.isEmpty())
        return;
    const bool all_ticked = std::all_of(checkable.begin(), checkable.end(),
                                        [](const QListWidgetItem* item) { return item->checkState() == Qt::Checked; });
    for (QListWidgetItem* item : checkable)
        item->setCheckState(all_ticked ? Qt::Unchecked : Qt::Checked);
}

void CloudStorageDialog::do_clear()
{
    QStringList ticked;
    for (int i = 0; i < ui_.lst->count(); ++i) {
        const QListWidgetItem* item = ui_.lst->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            ticked << item->data(Qt::UserRole).toString();
    }
    if (ticked.isEmpty()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请先勾选要清除的云数据项。"));
        return;
    }
    QStringList names;
    for (const QString& key : ticked)
        names << cloud_module_name(key);
    const int answer = ZhMessageBox::question(this, QStringLiteral("清除云数据"),
                                              QStringLiteral("确定要清除以下云数据吗？\n\n%1\n\n⚠️ "
                                                             "此操作将删除服务器上的对应云数据，且清除后无法恢复，"
                                                             "请谨慎操作。（本地数据不受影响，可随时重新上传。）")
                                                  .arg(names.join(QStringLiteral("、"))),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const QString account = account_;
    set_busy(QStringLiteral("正在清除云数据…"), QStringLiteral("清除"));
    run_async(
        this,
        [ticked, account] {
            // One request per data set, in order; the first failure stops the rest.
            for (const QString& key : ticked)
                cloud_delete(key, account);
            return QVariant();
        },
        [this](bool ok, const QVariant& res) { on_cleared(ok, res); });
}

void CloudStorageDialog::on_cleared(bool ok, const QVariant& res)
{
    if (finish_busy(ok)) {
        set_selection_enabled(true);
        if (busy_line_->change_unsure())
            refresh();
        return;
    }
    if (!ok) {
        set_selection_enabled(true);
        _err(this, QStringLiteral("清除失败"), res.toString());
        return;
    }
    refresh();
}

} // namespace brindle::cloud

#include "moc_cloud_storage_dialog.cpp"
