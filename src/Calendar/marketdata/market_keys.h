#pragma once
// Instrument keys ("sh600519", "sz000001", "bj430047", "hk00700", "nf_IF0")
// and their forms for each service. Pure functions; none throws on text.
#include <QString>

#include <optional>
#include <utility>

namespace brindle {

// True when the trimmed, lower-cased text begins with "nf_".
bool _market_is_futures(const QString& key);
// The upper-case Sina futures contract code: "nf_if0" and "IF0" give "IF0".
QString _market_fut_symbol(const QString& key);
// (exchange prefix, code) of a key, a bare code or an EastMoney secid; the
// empty pair when nothing is recognised.
std::pair<QString, QString> _market_split_code(const QString& key);
// "1." + code for Shanghai, "0." + code otherwise; empty without a code.
QString _market_secid(const QString& key);
// "sh" + code for Shanghai, "sz" + code otherwise; empty without a code.
QString _market_sina_symbol(const QString& key);
// The JSON array inside a Sina futures JSONP answer, from the "[" of the
// first "=([" to the "]" of the last "])"; nullopt when there is none.
std::optional<QString> _sina_jsonp_payload(const QString& raw);
// The first 12 digits ("YYYYMMDDHHMM") when the text holds 12 or more,
// otherwise the text unchanged.
QString _market_dt12(const QString& text);

// Keys go into request URLs as they are: only letters, digits and "_"
// are allowed there, anything else keeps the key out of every request.
bool market_key_is_safe(const QString& key);

} // namespace brindle
