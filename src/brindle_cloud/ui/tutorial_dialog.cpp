#include "brindle_cloud/ui/tutorial_dialog.h"

#include "Calendar/core/json_values.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/json_variant.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"
#include "cloud_api/cloud_api.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace brindle::cloud {
namespace {

QString tutorial_member(const Json& row, const char* key, const QString& fallback)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return fallback;
    return json_display_text(*it);
}

QString tutorial_row_title(const QListWidgetItem* item)
{
    const QString data = item->data(Qt::UserRole).toString();
    return data.isEmpty() ? item->text() : data;
}

} // namespace

TutorialDialog::TutorialDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("使用教程"));
    setMinimumSize(660, 520);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ui_.search = new QLineEdit;
    ui_.search->setPlaceholderText(QStringLiteral("搜索教程（标题或正文关键字）…"));
    top->addWidget(ui_.search, 1);
    ui_.count_label = new QLabel;
    top->addWidget(ui_.count_label);
    layout->addLayout(top);
    ui_.list = new QListWidget;
    layout->addWidget(ui_.list, 1);
    ui_.content = new QTextEdit;
    ui_.content->setReadOnly(true);
    ui_.content->setAcceptRichText(false);
    layout->addWidget(ui_.content, 2);

    connect(ui_.search, &QLineEdit::textChanged, this, &TutorialDialog::_filter);
    connect(ui_.list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* cur, QListWidgetItem* prev) { _show(cur, prev); });
    _refresh();
}

void TutorialDialog::_add_item(const QString& title)
{
    auto* item = new QListWidgetItem(title);
    item->setData(Qt::UserRole, title);
    ui_.list->addItem(item);
}

void TutorialDialog::_refresh()
{
    ui_.list->clear();
    items_.clear();
    for (const NamedEntry& entry : default_tutorials()) {
        items_.emplace_back(entry.key, entry.text);
        _add_item(entry.key);
    }
    if (has_cloud_api()) {
        run_async(
            this, [] { return json_variant(cloud_api::call("tut_list")); },
            [this](bool ok, const QVariant& res) { _on_remote(ok, res); });
    }
    _filter(ui_.search->text());
}

void TutorialDialog::_on_remote(bool ok, const QVariant& res)
{
    const Json rows = ok ? variant_json(res) : Json();
    if (!rows.is_array() || rows.empty())
        return;
    for (const Json& row : rows) {
        if (!row.is_object())
            continue; // not a tutorial; the others are still listed
        const QString title = tutorial_member(row, "title", QStringLiteral("教程"));
        items_.emplace_back(title, tutorial_member(row, "content", QString()));
        _add_item(title);
    }
    _filter(ui_.search->text());
}

void TutorialDialog::_show(QListWidgetItem* cur, QListWidgetItem*)
{
    if (!cur)
        return;
    const QString title = tutorial_row_title(cur);
    for (const TutorialRecord& item : items_) {
        if (item.first == title) {
            ui_.content->setPlainText(item.second);
            return;
        }
    }
    ui_.content->clear();
}

void TutorialDialog::_filter(const QString& text)
{
    const QString kw = text.trimmed().toLower();
    QString cur_title;
    if (const QListWidgetItem* current = ui_.list->currentItem())
        cur_title = tutorial_row_title(current);
    {
        const QSignalBlocker blocker(ui_.list);
        ui_.list->clear();
        for (const TutorialRecord& item : items_) {
            if (kw.isEmpty() || item.first.toLower().contains(kw) || item.second.toLower().contains(kw))
                _add_item(item.first);
        }
    }
    ui_.count_label->setText(QStringLiteral("共 %1 条").arg(ui_.list->count()));
    if (ui_.list->count() == 0) {
        ui_.content->setPlainText(QStringLiteral("没有匹配「%1」的教程。").arg(text));
        return;
    }
    int row = 0;
    if (!cur_title.isEmpty()) {
        for (int i = 0; i < ui_.list->count(); ++i) {
            if (ui_.list->item(i)->data(Qt::UserRole).toString() == cur_title) {
                row = i;
                break;
            }
        }
    }
    {
        const QSignalBlocker blocker(ui_.list);
        ui_.list->setCurrentRow(row);
    }
    _show(ui_.list->item(row));
}

void TutorialDialog::closeEvent(QCloseEvent* event)
{
    cancel_workers(this);
    QDialog::closeEvent(event);
}

void open_tutorials(QWidget* parent)
{
    _show_modal(new TutorialDialog(parent));
}

} // namespace brindle::cloud

#include "moc_tutorial_dialog.cpp"
