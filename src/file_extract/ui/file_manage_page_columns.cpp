// The grid's column widths on the page: deferred refits after window
// changes, the 2:1 fit in automatic mode, and manual widths remembered at
// every step of a user's drag.
#include "file_extract/ui/file_manage_page.h"

#include "Calendar/core/crash_log.h"
#include "file_extract/ui/fm_table_view.h"

#include <QGuiApplication>
#include <QHeaderView>

namespace brindle {

void FileManagePage::_fm_schedule_columns()
{
    if (!ui_.fm_grid)
        return;
    defer(
        60, [this] { _fm_ensure_columns(); }, QStringLiteral("fm_cols_a"));
    defer(
        220, [this] { _fm_ensure_columns(); }, QStringLiteral("fm_cols_b"));
    defer(
        420, [this] { _fm_ensure_columns(); }, QStringLiteral("fm_cols_c"));
}

void FileManagePage::_fm_ensure_columns()
{
    QHeaderView* header = ui_.fm_grid->horizontalHeader();
    if (header->width() <= 0 || header->sectionSize(0) <= 0 || fm_resizing_)
        return;
    fm_resizing_ = true;
    struct Reset {
        bool& flag_;
        ~Reset() { flag_ = false; }
    } reset{fm_resizing_};
    const int n = ui_.fm_grid->columnCount();
    for (int c = 0; c < n; ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    const std::vector<int> widths = layout_.widths_for(header->width(), n);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        header->resizeSection(c, widths[static_cast<size_t>(c)]);
}

void FileManagePage::_fm_on_section_resized(int index, int, int new_size)
{
    if (fm_resizing_)
        return;
    const Qt::MouseButtons buttons = host_.mouse_buttons ? host_.mouse_buttons() : QGuiApplication::mouseButtons();
    if (!buttons.testFlag(Qt::LeftButton))
        return;
    try {
        layout_.user_resized(index, new_size);
        persist_columns();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("FileManagePage._fm_on_section_resized"));
    }
}

void FileManagePage::persist_columns()
{
    Json widths = Json::array();
    for (int w : layout_.persisted(ui_.fm_grid->columnCount()))
        widths.push_back(w);
    host_.save_column_widths(widths);
}

void FileManagePage::_fm_add_column()
{
    const int col = ui_.fm_grid->columnCount();
    {
        // The program's own header changes are no user drags.
        fm_resizing_ = true;
        ui_.fm_grid->insertColumn(col);
        layout_.set_width(col, FmColumnLayout::kDefaultWidth);
        ui_.fm_grid->horizontalHeader()->setSectionResizeMode(col, QHeaderView::Interactive);
        ui_.fm_grid->horizontalHeader()->resizeSection(col, FmColumnLayout::kDefaultWidth);
        const QString title = QStringLiteral("新增列%1").arg(col + 1);
        ui_.fm_grid->setHorizontalHeaderItem(col, &title);
        fm_resizing_ = false;
    }
    _fm_ensure_columns();
}

} // namespace brindle
