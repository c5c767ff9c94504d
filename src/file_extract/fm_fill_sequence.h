#pragma once
// The values of the grid's fills, as pure functions. A series number is an
// exact int64: a digit run or a series value outside that range makes the
// source count as text, so the fill copies instead of writing a wrong number.
// Decimal digits of every script are read; results are written in ASCII.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace brindle {

// (prefix, number) of a text ending in an optionally signed digit run, one
// final line feed allowed after it; the shortest prefix wins.
std::optional<std::pair<QString, std::int64_t>> _fm_split_trailing_number(const QString& s);

// `count` values for the targets of one line, nearest target first: a copy
// of the sources, or with `ctrl` the continued series when every source
// shares one prefix before its trailing number.
QStringList _fm_fill_sequence(const QStringList& src, bool ctrl, bool forward, int count);

// The fill-down number test: the whole text matches -?\d+(\.\d+)? (any
// script's digits); nullopt for anything else.
std::optional<double> fm_fill_down_number(const QString& text);

// A fill-down result: whole values as plain integers, others in the shortest
// round-trip form, with an exponent below 0.0001 in magnitude.
QString fm_fill_down_text(double value);

} // namespace brindle
