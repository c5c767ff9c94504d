// The run request from the parameter tab's texts: every conversion, the
// earliest start dates, and each check's message in its order.
#include <gtest/gtest.h>

#include "Calendar/backtest/bt_request_form.h"

namespace brindle {
namespace {

BtFormValues grid_form()
{
    BtFormValues form;
    form.start = QDate(2025, 2, 3);
    form.end = QDate(2025, 3, 31);
    return form;
}

TEST(BtRequestForm, TheDefaultsGiveTheDocumentedGridRequestInKeyOrder)
{
    BtFormValues form = grid_form();
    form.start = QDate(2024, 6, 1);
    const BtCollected out = _bt_collect(form);
    ASSERT_TRUE(out.cfg) << out.err.toStdString();
    const Json& cfg = *out.cfg;
    std::vector<std::string> keys;
    for (auto it = cfg.begin(); it != cfg.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"capital", "fee", "start", "end", "freq", "type", "fq", "codes", "grid_mode",
                                        "grid_lo", "grid_hi", "grid_step", "init_pos", "ratio_lo", "ratio_hi",
                                        "ratio_step", "sell_after", "rebuild_drop_pct"}));
    EXPECT_EQ(cfg["capital"].get<double>(), 1000000.0);
    EXPECT_DOUBLE_EQ(cfg["fee"].get<double>(), 0.001);
    EXPECT_EQ(cfg["start"], "20250102");
    EXPECT_EQ(cfg["end"], "20250331");
    EXPECT_EQ(cfg["freq"], "1m");
    EXPECT_EQ(cfg["type"], "grid");
    EXPECT_EQ(cfg["fq"], "qfq");
    EXPECT_EQ(cfg["codes"], "000001\n000066\n510300\n510500");
    EXPECT_EQ(cfg["grid_mode"], "等比模式");
    EXPECT_EQ(cfg["ratio_lo"].get<double>(), 5.0);
    EXPECT_EQ(cfg["ratio_hi"].get<double>(), 30.0);
    EXPECT_EQ(cfg["sell_after"], "wait");
    EXPECT_EQ(cfg["rebuild_drop_pct"].get<double>(), 5.0);
    ASSERT_TRUE(out.moved_start);
    EXPECT_EQ(*out.moved_start, QDate(2025, 1, 2));
}

TEST(BtRequestForm, NumbersAreReadAsPlainDecimalsOnly)
{
    EXPECT_EQ(_pf(QStringLiteral(" 5 ")), 5.0);
    EXPECT_EQ(_pf(QStringLiteral("-1.5e2")), -150.0);
    EXPECT_EQ(_pf(QStringLiteral(".5")), 0.5);
    EXPECT_EQ(_pf(QStringLiteral("+3.")), 3.0);
    for (const char* bad : {"", "nan", "inf", "-inf", "0x10", "5%", "1,000", "abc", "1e999", "1 2", "５"})
        EXPECT_FALSE(_pf(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(_num(QStringLiteral("x"), 7.0), 7.0);
}

struct FormCase {
    const char* name;
    void (*edit)(BtFormValues&);
    const char* message; // empty: accepted
};

const FormCase kCases[] = {
    {"capital with comma", [](BtFormValues& f) { f.capital = "1,000"; }, ""},
    {"empty capital", [](BtFormValues& f) { f.capital = ""; }, ""},
    {"full-width comma capital", [](BtFormValues& f) { f.capital = QStringLiteral("1，000"); }, "初始资金无效(万元)"},
    {"letters capital", [](BtFormValues& f) { f.capital = "abc"; }, "初始资金无效(万元)"},
    {"empty fee", [](BtFormValues& f) { f.fee_pct = ""; }, ""},
    {"comma fee", [](BtFormValues& f) { f.fee_pct = "0,1"; }, "交易费率无效(%)"},
    {"end before earliest start",
     [](BtFormValues& f) {
         f.start = QDate(2024, 12, 31);
         f.end = QDate(2024, 12, 31);
     },
     "起始日期不能晚于终止日期"},
    {"start equals end",
     [](BtFormValues& f) {
         f.start = QDate(2025, 3, 3);
         f.end = QDate(2025, 3, 3);
     },
     ""},
    {"grid_lo 0.5", [](BtFormValues& f) { f.grid_lo = "0.5"; }, ""},
    {"grid_lo 0.4", [](BtFormValues& f) { f.grid_lo = "0.4"; }, "网格下限%需在 0.5~100"},
    {"grid_lo percent", [](BtFormValues& f) { f.grid_lo = "5%"; }, "网格下限%需在 0.5~100"},
    {"grid_hi 101", [](BtFormValues& f) { f.grid_hi = "101"; }, "网格上限%需在 0.5~100"},
    {"grid_hi 100", [](BtFormValues& f) { f.grid_hi = "100"; }, ""},
    {"lo above hi",
     [](BtFormValues& f) {
         f.grid_lo = "20";
         f.grid_hi = "10";
     },
     "网格下限不能大于上限"},
    {"lo equals hi",
     [](BtFormValues& f) {
         f.grid_lo = "10";
         f.grid_hi = "10";
     },
     ""},
    {"step 0", [](BtFormValues& f) { f.grid_step = "0"; }, "网格步长%需为正数"},
    {"step 500", [](BtFormValues& f) { f.grid_step = "500"; }, ""},
    {"empty position", [](BtFormValues& f) { f.grid_pos = ""; }, "初始仓位%需在 0~100"},
    {"position 0", [](BtFormValues& f) { f.grid_pos = "0"; }, ""},
    {"position 100", [](BtFormValues& f) { f.grid_pos = "100"; }, ""},
    {"range with blanks", [](BtFormValues& f) { f.ratio_range = " 5 - 30 "; }, ""},
    {"range with tilde", [](BtFormValues& f) { f.ratio_range = "5~30"; }, ""},
    {"range with wide tilde", [](BtFormValues& f) { f.ratio_range = QStringLiteral("5～30"); }, ""},
    {"range with wide dash", [](BtFormValues& f) { f.ratio_range = QStringLiteral("5－30"); }, ""},
    {"range 0-100", [](BtFormValues& f) { f.ratio_range = "0-100"; }, ""},
    {"single number", [](BtFormValues& f) { f.ratio_range = "5"; }, "交易比例范围%格式应为 最小-最大，如 5-30"},
    {"three numbers", [](BtFormValues& f) { f.ratio_range = "5-10-30"; }, "交易比例范围%格式应为 最小-最大，如 5-30"},
    {"leading dash", [](BtFormValues& f) { f.ratio_range = "-5-30"; }, "交易比例范围%格式应为 最小-最大，如 5-30"},
    {"wide comma", [](BtFormValues& f) { f.ratio_range = QStringLiteral("5，30"); },
     "交易比例范围%格式应为 最小-最大，如 5-30"},
    {"reversed range", [](BtFormValues& f) { f.ratio_range = "30-5"; }, "交易比例范围%需在 0~100 且下限≤上限"},
    {"inner blank", [](BtFormValues& f) { f.ratio_range = "5 0-30"; }, "交易比例范围%需在 0~100 且下限≤上限"},
    {"ratio step 100", [](BtFormValues& f) { f.ratio_step = "100"; }, ""},
    {"ratio step 0", [](BtFormValues& f) { f.ratio_step = "0"; }, "交易比例步长%需在 (0,100]"},
    {"ratio step letters", [](BtFormValues& f) { f.ratio_step = "ab"; }, "交易比例步长%无效"},
    {"no codes",
     [](BtFormValues& f) {
         f.stock_codes = " ";
         f.fund_codes = QStringLiteral("，；");
     },
     "请输入至少一个股票或基金代码"},
    {"only fund codes", [](BtFormValues& f) { f.stock_codes = ""; }, ""},
};

TEST(BtRequestForm, EachCheckGivesItsMessage)
{
    for (const FormCase& c : kCases) {
        BtFormValues form = grid_form();
        c.edit(form);
        const BtCollected out = _bt_collect(form);
        EXPECT_EQ(out.err.toStdString(), std::string(c.message)) << c.name;
        EXPECT_EQ(out.cfg.has_value(), *c.message == 0) << c.name;
    }
}

TEST(BtRequestForm, ConversionsOfAcceptedForms)
{
    BtFormValues form = grid_form();
    form.capital = "1,000";
    form.ratio_step = " 5 ";
    form.sell_after = QStringLiteral("自定义下跌幅度重新建仓");
    form.rebuild_drop = "x";
    form.stock_codes = "";
    Json cfg = *_bt_collect(form).cfg;
    EXPECT_EQ(cfg["capital"].get<double>(), 10000000.0);
    EXPECT_EQ(cfg["ratio_step"].get<double>(), 5.0);
    EXPECT_EQ(cfg["sell_after"], "drop");
    EXPECT_EQ(cfg["rebuild_drop_pct"].get<double>(), 0.0);
    EXPECT_EQ(cfg["codes"], "510300\n510500");

    form.sell_after = QStringLiteral("等待初始建仓价重新建仓");
    form.rebuild_drop = "";
    form.fee_pct = "";
    cfg = *_bt_collect(form).cfg;
    EXPECT_EQ(cfg["sell_after"], "init");
    EXPECT_EQ(cfg["rebuild_drop_pct"].get<double>(), 0.0);
    EXPECT_EQ(cfg["fee"].get<double>(), 0.0);
}

TEST(BtRequestForm, TheStartDateIsMovedEvenWhenALaterCheckFails)
{
    BtFormValues form = grid_form();
    form.start = QDate(2024, 12, 31);
    form.grid_step = "0";
    const BtCollected out = _bt_collect(form);
    EXPECT_EQ(out.err, QStringLiteral("网格步长%需为正数"));
    ASSERT_TRUE(out.moved_start);
    EXPECT_EQ(*out.moved_start, QDate(2025, 1, 2));
}

TEST(BtRequestForm, IndicatorRequestsTakeDailyBarsAndDefaultNumbers)
{
    BtFormValues form = grid_form();
    form.type_text = QStringLiteral("指标交易");
    form.start = QDate(1999, 6, 30);
    form.ind_n1 = "abc";
    form.ind_n2 = "";
    form.ind_level = "1e999";
    form.grid_step = "0"; // grid fields are not checked
    const BtCollected out = _bt_collect(form);
    ASSERT_TRUE(out.cfg) << out.err.toStdString();
    const Json& cfg = *out.cfg;
    EXPECT_EQ(cfg["type"], "indicator");
    EXPECT_EQ(cfg["freq"], "1d");
    EXPECT_EQ(cfg["start"], "20000102");
    EXPECT_EQ(cfg["n1"].get<double>(), 5.0);
    EXPECT_EQ(cfg["n2"].get<double>(), 20.0);
    EXPECT_EQ(cfg["level"].get<double>(), 30.0);
    EXPECT_FALSE(cfg.contains("grid_lo"));
}

} // namespace
} // namespace brindle
