// The grid after a run: the scanned rows in chunks of 20000, one per turn
// of the event loop, and the text of the text files on screen, read 80 ms
// after scrolling or resizing comes to rest.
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
    page_._fm_fill_timer->stop();
    _fm_fill_cancel = true;
    _fm_fill_rows.reset();
}

void FmRunController::_fm_populate_from_db(int limit, bool read_content)
{
    page_._fm_fill_timer->stop();
    _fm_fill_cancel = true;
    _fm_read_content = read_content;
    _fm_content_loaded.clear();
    FMTableModel* model = page_.fm_model;
    if (!model)
        return;
    model->clear_all();
    std::vector<FillRow> rows;
    try {
        SqliteConnection* db = _fm_db_conn();
        if (!db) {
            _fm_fill_rows.reset();
            return;
        }
        SqliteQuery q = db->query(QStringLiteral("SELECT id, path, name, folder FROM entries ORDER BY id LIMIT ?"),
                                  {qint64(limit)});
        while (q.next())
            rows.push_back({q.text(1), q.text(2), q.text(3)});
    } catch (const std::exception&) {
        _fm_fill_rows.reset();
        return;
    }
    _fm_fill_rows = std::move(rows);
    _fm_fill_idx = 0;
    _fm_fill_cancel = false;
    _fm_fill_more();
    if (_fm_fill_rows && _fm_fill_idx < _fm_fill_rows->size()) {
        page_._fm_fill_timer->start(0);
        return;
    }
    _fm_fill_rows.reset();
    if (_fm_read_content)
        _fm_schedule_content_load();
}

void FmRunController::_fm_fill_more(int batch)
{
    if (!_fm_fill_rows)
        return;
    FMTableModel* model = page_.fm_model;
    if (!model) {
        _fm_fill_rows.reset();
        return;
    }
    const std::size_t end = std::min(_fm_fill_idx + std::size_t(std::max(batch, 0)), _fm_fill_rows->size());
    std::vector<FMTableModel::PathNameFolder> chunk;
    chunk.reserve(end - _fm_fill_idx);
    for (std::size_t i = _fm_fill_idx; i < end; ++i) {
        FillRow& row = (*_fm_fill_rows)[i];
        chunk.push_back({std::move(row.path), std::move(row.name), std::move(row.folder)});
    }
    model->append_rows(chunk);
    _fm_fill_idx = end;
}

void FmRunController::_fm_fill_step()
{
    if (_fm_fill_cancel) {
        _fm_fill_rows.reset();
        return;
    }
    _fm_fill_more();
    if (!_fm_fill_rows)
        return;
    if (_fm_fill_idx < _fm_fill_rows->size()) {
        page_._fm_fill_timer->start(0);
        return;
    }
    _fm_fill_rows.reset();
    if (_fm_read_content)
        _fm_schedule_content_load();
}

void FmRunController::_fm_schedule_content_load()
{
    if (_fm_read_content)
        page_._fm_content_timer->start();
}

void FmRunController::_fm_load_visible_content()
{
    if (!_fm_read_content)
        return;
    FMTableView* grid = page_.fm_grid;
    FMTableModel* model = page_.fm_model;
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
        if (_fm_content_loaded.contains(r))
            continue;
        _fm_content_loaded.insert(r);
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
