// The grid after a run: the scanned rows in chunks of 20000, one per turn
// of the event loop, and the text of the text files on screen, read 80 ms
// after scrolling or resizing comes to rest; and the older whole-list fill.
#include "file_extract/ui/fm_run_controller.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/sqlite_connection.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/fm_text_reader.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/ui/fm_table_view.h"

#include <QHeaderView>
#include <QTimer>

namespace brindle {

void FmRunController::stop_fill()
{
    page_.widgets().fm_fill_timer->stop();
    fm_fill_cancel_ = true;
    fm_fill_rows_.reset();
}

void FmRunController::_fm_populate_from_db(int limit, bool read_content)
{
    page_.widgets().fm_fill_timer->stop();
    fm_fill_cancel_ = true;
    fm_read_content_ = read_content;
    fm_content_loaded_.clear();
    FMTableModel* model = page_.widgets().fm_model;
    if (!model)
        return;
    model->clear_all();
    std::vector<FillRow> rows;
    try {
        SqliteConnection* db = _fm_db_conn();
        if (!db) {
            fm_fill_rows_.reset();
            return;
        }
        SqliteQuery q = db->query(QStringLiteral("SELECT id, path, name, folder FROM entries ORDER BY id LIMIT ?"),
                                  {qint64(limit)});
        while (q.next())
            rows.push_back({q.text(1), q.text(2), q.text(3)});
    } catch (const std::exception&) {
        // The run's summary logs it and says the list could not be shown.
        fm_fill_rows_.reset();
        throw;
    }
    fm_fill_rows_ = std::move(rows);
    fm_fill_idx_ = 0;
    fm_fill_cancel_ = false;
    _fm_fill_more();
    if (fm_fill_rows_ && fm_fill_idx_ < fm_fill_rows_->size()) {
        page_.widgets().fm_fill_timer->start(0);
        return;
    }
    fm_fill_rows_.reset();
    if (fm_read_content_)
        _fm_schedule_content_load();
}

void FmRunController::_fm_fill_more(int batch)
{
    if (!fm_fill_rows_)
        return;
    FMTableModel* model = page_.widgets().fm_model;
    if (!model) {
        fm_fill_rows_.reset();
        return;
    }
    const std::size_t end = std::min(fm_fill_idx_ + std::size_t(std::max(batch, 0)), fm_fill_rows_->size());
    std::vector<FMTableModel::PathNameFolder> chunk;
    chunk.reserve(end - fm_fill_idx_);
    for (std::size_t i = fm_fill_idx_; i < end; ++i) {
        FillRow& row = (*fm_fill_rows_)[i];
        chunk.push_back({std::move(row.path), std::move(row.name), std::move(row.folder)});
    }
    model->append_rows(chunk);
    fm_fill_idx_ = end;
}

void FmRunController::_fm_fill_step()
{
    if (fm_fill_cancel_) {
        fm_fill_rows_.reset();
        return;
    }
    _fm_fill_more();
    if (!fm_fill_rows_)
        return;
    if (fm_fill_idx_ < fm_fill_rows_->size()) {
        page_.widgets().fm_fill_timer->start(0);
        return;
    }
    fm_fill_rows_.reset();
    if (fm_read_content_)
        _fm_schedule_content_load();
}

void FmRunController::_fm_populate(const std::vector<FmRecord>& rows)
{
    FMTableView* grid = page_.widgets().fm_grid;
    FMTableModel* model = page_.widgets().fm_model;
    if (!grid || !model)
        return;
    model->clear_all();
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const FmRecord& record = rows[std::size_t(i)];
        // What the view's item facade would write, one notified cell at a time.
        model->set_cell(i, 0, record.path);
        model->set_cell(i, 1, record.name);
        model->set_cell(i, 2, record.folder);
        model->set_cell(i, FMTableModel::LINK_COL, QStringLiteral("查看")); // drawn by the model itself
        model->set_cell(i, FMTableModel::CONTENT_COL, record.content.value_or(QString()));
    }
}

void FmRunController::_fm_schedule_content_load()
{
    if (fm_read_content_)
        page_.widgets().fm_content_timer->start();
}

void FmRunController::_fm_load_visible_content()
{
    if (!fm_read_content_)
        return;
    FMTableView* grid = page_.widgets().fm_grid;
    FMTableModel* model = page_.widgets().fm_model;
    if (!grid || !model)
        return;
    const int rows = model->rowCount();
    int top = grid->rowAt(0);
    if (top < 0)
        top = 0;
    int rh = grid->verticalHeader()->defaultSectionSize();
    if (rh == 0)
        rh = 24;
    const int nvis = std::max(1, grid->viewport()->height() / rh + 1);
    const int lo = top;
    const int hi = std::min(rows - 1, top + nvis + 3);
    bool changed = false;
    for (int r = lo; r <= hi; ++r) {
        if (fm_content_loaded_.contains(r))
            continue;
        fm_content_loaded_.insert(r);
        const QString path = model->path_of(r);
        if (path.isEmpty() || !fm_is_text_path(path))
            continue;
        QString text;
        try {
            text = _fm_read_text(path, FM_CONTENT_CHARS);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FmRunController._fm_load_visible_content"));
        }
        model->set_cell(r, FMTableModel::CONTENT_COL, text);
        changed = true;
    }
    if (changed)
        grid->viewport()->update();
}

} // namespace brindle
