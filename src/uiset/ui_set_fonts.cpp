// The application's base font and the sweep that carries it to widgets whose
// font was frozen at the previous default.
#include "uiset/ui_set.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/crash_log.h"
#include "uiset/setting_values.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace brindle {

QFont UiSet::_ui_base_qfont() const
{
    QString family;
    int size = 10;
    try {
        family = json_text(host_.host_config().get("status_font_family"));
    } catch (...) {
        _log_exc(QStringLiteral("UiSet._ui_base_qfont.family"));
        family.clear();
    }
    if (family.isEmpty())
        family = QStringLiteral("Microsoft YaHei");
    try {
        const Json raw = host_.host_config().get("status_font_size");
        const bool empty = raw.is_null() || (raw.is_string() && raw.get<std::string>().empty())
            || (raw.is_number() && raw.get<double>() == 0.0);
        const long long n = empty ? 10 : loose_int(raw).value_or(10);
        size = n > 0 && n < 1000 ? static_cast<int>(n) : 10;
    } catch (...) {
        _log_exc(QStringLiteral("UiSet._ui_base_qfont.size"));
        size = 10;
    }
    return QFont(family, size);
}

void UiSet::_apply_global_ui_font(bool force)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QFont f = _ui_base_qfont();
    const QFont cur = QApplication::font();
    if (!force && cur.family() == f.family() && cur.pointSize() == f.pointSize() && cur.weight() == f.weight())
        return;
    QApplication::setFont(f);
    if (cur.pointSize() <= 0)
        return;
    ui_font_sweep_old_ = std::make_pair(cur.family(), cur.pointSize());
    ui_font_sweep_target_ = f;
    ui_font_sweep_idx_ = 0;
    if (host_.has_defer())
        host_._defer(
            220, [this] { _apply_global_ui_font_sweep(); }, QStringLiteral("ui_font_sweep"));
    else
        _apply_global_ui_font_sweep();
}

void UiSet::_apply_global_ui_font_sweep()
{
    if (host_.closing() || !ui_font_sweep_old_)
        return;
    const auto [fam, pt] = *ui_font_sweep_old_;
    const QWidgetList all = QApplication::allWidgets();
    const int total = static_cast<int>(all.size());
    const int idx = ui_font_sweep_idx_;
    if (idx >= total) {
        ui_font_sweep_old_.reset();
        ui_font_sweep_idx_ = 0;
        return;
    }
    const int end = std::min(total, idx + _UI_FONT_SWEEP_CHUNK);
    for (int i = idx; i < end; ++i) {
        QPointer<QWidget> w = all.at(i);
        if (w.isNull())
            continue;
        const QFont wf = w->font();
        if (wf.pixelSize() <= 0 && wf.family() == fam && wf.pointSize() == pt)
            w->setFont(ui_font_sweep_target_);
    }
    ui_font_sweep_idx_ = end;
    if (end < total) {
        if (host_.has_defer())
            host_._defer(
                0, [this] { _apply_global_ui_font_sweep(); }, QStringLiteral("ui_font_sweep"));
    } else {
        ui_font_sweep_old_.reset();
        ui_font_sweep_idx_ = 0;
    }
}

void UiSet::_apply_text_style(const QString& prefix, const QString& font_family, int font_size,
                              const QString& font_weight)
{
    Config& cfg = host_.host_config();
    save_setting_or_tell(nullptr, (prefix + QStringLiteral("_font")).toStdString(), QStringLiteral("样式设置"), [&] {
        cfg.put((prefix + QStringLiteral("_font_family")).toStdString(), font_family.toStdString());
        cfg.put((prefix + QStringLiteral("_font_size")).toStdString(), font_size);
        cfg.put((prefix + QStringLiteral("_font_weight")).toStdString(), font_weight.toStdString());
        cfg.save();
    });
    apply_styles();
}

} // namespace brindle
