#include "Calendar/backtest/bt_request_form.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

#include "bt_core/stock_codes.h"

namespace brindle {

namespace bt_request_form {

// Decimal forms only: strtod would also take "nan", "inf" and hex.
const QRegularExpression& decimal_form()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return re;
}

QString sell_after_key(const QString& label)
{
    if (label == QStringLiteral("等待初始建仓价重新建仓"))
        return QStringLiteral("init");
    if (label == QStringLiteral("自定义下跌幅度重新建仓"))
        return QStringLiteral("drop");
    return QStringLiteral("wait");
}

BtCollected failed(const QString& message, std::optional<QDate> moved = std::nullopt)
{
    BtCollected out;
    out.err = message;
    out.moved_start = moved;
    return out;
}

} // namespace bt_request_form

std::optional<double> _pf(const QString& text)
{
    const QString t = text.trimmed();
    if (!bt_request_form::decimal_form().match(t).hasMatch())
        return std::nullopt;
    std::string s = t.toStdString();
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too small reads as zero, as the usual decimal readers give it; too
        // large is no number.
        const std::size_t e = s.find_first_of("eE");
        const bool tiny = e != std::string::npos
            ? s.compare(e + 1, 1, "-") == 0
            : s.find_first_not_of("0.-") == std::string::npos || s.find_first_not_of("0-") == s.find('.');
        if (!tiny)
            return std::nullopt;
        value = 0.0;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

double _num(const QString& text, double fallback)
{
    return _pf(text).value_or(fallback);
}

BtCollected _bt_collect_common(const BtFormValues& form)
{
    using bt_request_form::failed;
    QString capital_text = form.capital;
    capital_text.remove(QLatin1Char(','));
    if (capital_text.isEmpty())
        capital_text = QStringLiteral("0");
    const std::optional<double> capital = _pf(capital_text);
    if (!capital)
        return failed(QStringLiteral("初始资金无效(万元)"));
    const QString fee_text = form.fee_pct.isEmpty() ? QStringLiteral("0") : form.fee_pct;
    const std::optional<double> fee = _pf(fee_text);
    if (!fee)
        return failed(QStringLiteral("交易费率无效(%)"));

    QString s = form.start.toString(QStringLiteral("yyyyMMdd"));
    const QString e = form.end.toString(QStringLiteral("yyyyMMdd"));
    const bool indicator = form.type_text == QStringLiteral("指标交易");
    const int earliest = indicator ? MIN_BT_IND : MIN_BT;
    std::optional<QDate> moved;
    bool number_ok = false;
    const int s_int = s.toInt(&number_ok);
    if (number_ok && s_int < earliest) {
        s = QString::number(earliest);
        moved = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    }
    if (s > e)
        return failed(QStringLiteral("起始日期不能晚于终止日期"), moved);

    Json cfg = Json::object();
    cfg["capital"] = *capital * 10000.0;
    cfg["fee"] = *fee / 100.0;
    cfg["start"] = s.toStdString();
    cfg["end"] = e.toStdString();
    // The period selector never changes the request: grid runs simulate
    // 1-minute bars, indicator runs daily bars.
    cfg["freq"] = indicator ? "1d" : "1m";
    cfg["type"] = indicator ? "indicator" : "grid";
    cfg["fq"] = "qfq";
    cfg["codes"] = (form.stock_codes + QLatin1Char('\n') + form.fund_codes).trimmed().toStdString();
    BtCollected out;
    out.cfg = std::move(cfg);
    out.moved_start = moved;
    return out;
}

BtCollected _bt_collect(const BtFormValues& form)
{
    using bt_request_form::failed;
    BtCollected common = _bt_collect_common(form);
    if (!common.err.isEmpty())
        return common;
    Json cfg = std::move(*common.cfg);
    const std::optional<QDate> moved = common.moved_start;
    const bool no_codes = bt::parse_codes(cfg["codes"].get<std::string>()).empty();

    if (cfg["type"] == "indicator") {
        cfg["indicator"] = form.indicator.toStdString();
        cfg["buy_cond"] = form.ind_buy.toStdString();
        cfg["sell_cond"] = form.ind_sell.toStdString();
        cfg["n1"] = _num(form.ind_n1, 5.0);
        cfg["n2"] = _num(form.ind_n2, 20.0);
        cfg["level"] = _num(form.ind_level, 30.0);
        if (no_codes)
            return failed(QStringLiteral("请输入至少一个股票或基金代码"), moved);
        BtCollected out;
        out.cfg = std::move(cfg);
        out.moved_start = moved;
        return out;
    }

    const std::optional<double> lo = _pf(form.grid_lo);
    const std::optional<double> hi = _pf(form.grid_hi);
    const std::optional<double> step = _pf(form.grid_step);
    const std::optional<double> pos = _pf(form.grid_pos);
    if (!lo || *lo < 0.5 || *lo > 100)
        return failed(QStringLiteral("网格下限%需在 0.5~100"), moved);
    if (!hi || *hi < 0.5 || *hi > 100)
        return failed(QStringLiteral("网格上限%需在 0.5~100"), moved);
    if (*lo > *hi)
        return failed(QStringLiteral("网格下限不能大于上限"), moved);
    if (!step || *step <= 0)
        return failed(QStringLiteral("网格步长%需为正数"), moved);
    if (!pos || *pos < 0 || *pos > 100)
        return failed(QStringLiteral("初始仓位%需在 0~100"), moved);

    QString range = form.ratio_range;
    range.replace(QStringLiteral("－"), QStringLiteral("-"))
        .replace(QLatin1Char('~'), QLatin1Char('-'))
        .replace(QStringLiteral("～"), QStringLiteral("-"))
        .remove(QLatin1Char(' '));
    const QStringList pieces = range.split(QLatin1Char('-'));
    std::optional<double> ratio_lo;
    std::optional<double> ratio_hi;
    if (pieces.size() == 2) {
        ratio_lo = _pf(pieces[0]);
        ratio_hi = _pf(pieces[1]);
    }
    if (!ratio_lo || !ratio_hi)
        return failed(QStringLiteral("交易比例范围%格式应为 最小-最大，如 5-30"), moved);
    if (*ratio_lo < 0 || *ratio_hi > 100 || *ratio_lo > *ratio_hi)
        return failed(QStringLiteral("交易比例范围%需在 0~100 且下限≤上限"), moved);
    const std::optional<double> ratio_step = _pf(form.ratio_step);
    if (!ratio_step)
        return failed(QStringLiteral("交易比例步长%无效"), moved);
    if (*ratio_step <= 0 || *ratio_step > 100)
        return failed(QStringLiteral("交易比例步长%需在 (0,100]"), moved);

    cfg["grid_mode"] = form.grid_mode.toStdString();
    cfg["grid_lo"] = *lo;
    cfg["grid_hi"] = *hi;
    cfg["grid_step"] = *step;
    cfg["init_pos"] = *pos;
    cfg["ratio_lo"] = *ratio_lo;
    cfg["ratio_hi"] = *ratio_hi;
    cfg["ratio_step"] = *ratio_step;
    cfg["sell_after"] = bt_request_form::sell_after_key(form.sell_after).toStdString();
    const QString drop = form.rebuild_drop.trimmed();
    cfg["rebuild_drop_pct"] = _num(drop.isEmpty() ? QStringLiteral("0") : drop, 0.0);
    if (no_codes)
        return failed(QStringLiteral("请输入至少一个股票或基金代码"), moved);
    BtCollected out;
    out.cfg = std::move(cfg);
    out.moved_start = moved;
    return out;
}

} // namespace brindle
