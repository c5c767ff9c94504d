#include "Calendar/app/manager_tree.h"
#include "Calendar/core/widgets/grid_enter_keys.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include "Calendar/core/widgets/list_manager_helpers.h"
#include "Calendar/core/record_ids.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace brindle {

QTreeWidget* new_manager_tree(QWidget* parent, const QStringList& headers, const QList<int>& widths)
{
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderLabels(headers);
    tree->setIndentation(0);
    tree->setRootIsDecorated(false);
    tree->setSortingEnabled(false);
    _mgr_enable_row_multiselect(tree);
    new GridEnterKeys(tree);
    QHeaderView* header = tree->header();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    for (int col = 0; col < widths.size(); ++col)
        tree->setColumnWidth(col, widths[col]);
    set_widget_style_sheet(tree, QStringLiteral("QTreeWidget::item { text-align: center; }"));
    return tree;
}

QTreeWidgetItem* new_manager_row(const QStringList& texts, const Json& record, const QList<int>& left_columns)
{
    auto* item = new QTreeWidgetItem(texts);
    for (int col = 0; col < texts.size(); ++col)
        item->setTextAlignment(col, left_columns.contains(col) ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (const auto id = record_id(record))
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(*id));
    return item;
}

std::optional<long long> row_record_id(const QTreeWidgetItem* item)
{
    if (!item)
        return std::nullopt;
    const QVariant value = item->data(0, Qt::UserRole);
    if (!value.isValid())
        return std::nullopt;
    return value.toLongLong();
}

std::vector<long long> chosen_record_ids(QTreeWidget* tree)
{
    std::vector<long long> ids;
    for (const QTreeWidgetItem* item : _mgr_selected_items(tree)) {
        if (const auto id = row_record_id(item))
            ids.push_back(*id);
    }
    return ids;
}

std::optional<Json> find_record(const Json& records, long long id)
{
    for (const Json& record : records) {
        if (record_id(record) == id)
            return record;
    }
    return std::nullopt;
}

} // namespace brindle
