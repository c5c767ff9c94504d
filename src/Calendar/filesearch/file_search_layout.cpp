// The page's layout after it is shown again, the window resized, maximised
// or restored: the side bar stays shown unless the user collapsed it, and
// while an animation still moves the geometry the page keeps re-checking
// until two ticks agree and the search box lines up with the side bar.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/window_config.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/square_preview.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include <algorithm>

namespace brindle {

namespace file_search_layout_detail {

constexpr int kLeastSidebar = 200;
constexpr int kLeastList = 320;
constexpr int kTargetGap = 6;
constexpr int kLeastTarget = 120;
constexpr int kSettleTickMs = 90;
constexpr double kSettleSeconds = 2.8;

double steady_seconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace file_search_layout_detail

using namespace file_search_layout_detail;

std::pair<int, int> FileSearchFeature::_fs_sidebar_split(int total, int sidebar_w)
{
    const int right = std::max(std::min(sidebar_w, std::max(kLeastSidebar, total - kLeastList)), kLeastSidebar);
    return {std::max(kLeastList, total - right), right};
}

void FileSearchFeature::_restore_file_search_layout()
{
    if (!search_splitter_ || !search_splitter_->isVisible())
        return;
    if (!sidebar_visible_) {
        _sync_search_row_to_splitter();
        return;
    }
    if (search_sidebar_ && search_sidebar_->isHidden()) {
        search_sidebar_->show();
        if (ui_.sidebar_toggle_btn) {
            ui_.sidebar_toggle_btn->setText(QStringLiteral("▶"));
            ui_.sidebar_toggle_btn->setToolTip(QStringLiteral("折叠侧边栏"));
        }
    }
    if (ui_.preview_view && ui_.preview_view->isHidden())
        ui_.preview_view->show();
    for (QPushButton* b : std::as_const(ui_.tools_cmd_btns))
        if (b->isHidden())
            b->show();
    const Json stored = host_.window_config ? host_.window_config->get_file_search_sidebar_width() : Json();
    const int total = search_splitter_->width();
    if (stored.is_number() && stored.get<double>() > 0 && total > 0) {
        const auto [left, right] = _fs_sidebar_split(total, int(stored.get<double>()));
        search_splitter_->setSizes({left, right});
    }
    if (ui_.file_result_table && ui_.file_result_table->isVisible()) {
        try {
            ui_.file_result_table->_apply_columns(true);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("FileSearchFeature._restore_file_search_layout"));
        }
    }
    _sync_search_row_to_splitter();
}

void FileSearchFeature::_fs_window_state_changed()
{
    if (!host_.defer)
        return;
    const int delays[] = {0, 60, 150, 320, 650};
    for (int i = 0; i < 5; ++i)
        host_.defer(
            delays[i], [this] { _restore_file_search_layout(); }, QStringLiteral("fs_restore_s%1").arg(i));
    fs_layout_settle_deadline_ = (monotonic_clock_ ? monotonic_clock_() : steady_seconds()) + kSettleSeconds;
    fs_layout_last_sig_.reset();
    host_.defer(
        150, [this] { _fs_layout_settle(); }, QStringLiteral("fs_layout_settle"));
}

void FileSearchFeature::_fs_layout_settle()
{
    try {
        _restore_file_search_layout();
    } catch (...) {
        _log_exc(QStringLiteral("_fs_layout_settle"));
    }
    if (!search_splitter_ || !ui_.search_edit || !search_sidebar_)
        return;
    int target = -1;
    if (search_sidebar_->isVisible())
        target = search_sidebar_->mapToGlobal(QPoint(0, 0)).x() - ui_.search_edit->mapToGlobal(QPoint(0, 0)).x()
            - kTargetGap;
    const int left = search_splitter_->count() >= 2 ? search_splitter_->sizes().value(0) : 0;
    const std::array<int, 4> sig = {search_splitter_->width(), left, ui_.search_edit->width(), target};
    const std::optional<std::array<int, 4>> previous = fs_layout_last_sig_;
    fs_layout_last_sig_ = sig;
    const bool misaligned = target >= kLeastTarget && std::abs(ui_.search_edit->width() - target) > 2;
    const bool stable = previous && *previous == sig && !misaligned;
    const double now = monotonic_clock_ ? monotonic_clock_() : steady_seconds();
    if (!stable && now < fs_layout_settle_deadline_ && host_.defer) {
        host_.defer(
            kSettleTickMs, [this] { _fs_layout_settle(); }, QStringLiteral("fs_layout_settle"));
        return;
    }
    _sync_search_row_to_splitter();
    fs_layout_last_sig_.reset();
}

} // namespace brindle
