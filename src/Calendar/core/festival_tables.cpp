#include "Calendar/core/festival_tables.h"

#include <array>

namespace brindle {

const QMap<QString, QString>& solar_festivals()
{
    // clang-format off
  static const QMap<QString, QString> table = {
      {QStringLiteral("1-1"), QStringLiteral("元旦")},     {QStringLiteral("2-14"), QStringLiteral("情人节")},
      {QStringLiteral("3-8"), QStringLiteral("妇女节")},   {QStringLiteral("3-12"), QStringLiteral("植树节")},
      {QStringLiteral("4-1"), QStringLiteral("愚人节")},   {QStringLiteral("5-1"), QStringLiteral("劳动节")},
      {QStringLiteral("5-4"), QStringLiteral("青年节")},   {QStringLiteral("6-1"), QStringLiteral("儿童节")},
      {QStringLiteral("7-1"), QStringLiteral("建党节")},   {QStringLiteral("8-1"), QStringLiteral("建军节")},
      {QStringLiteral("9-10"), QStringLiteral("教师节")},  {QStringLiteral("10-1"), QStringLiteral("国庆节")},
      {QStringLiteral("10-31"), QStringLiteral("万圣节")}, {QStringLiteral("12-24"), QStringLiteral("平安夜")},
      {QStringLiteral("12-25"), QStringLiteral("圣诞节")},
  };
    // clang-format on
    return table;
}

const QMap<QString, QString>& lunar_festivals()
{
    // clang-format off
  static const QMap<QString, QString> table = {
      {QStringLiteral("1-1"), QStringLiteral("春节")},      {QStringLiteral("1-15"), QStringLiteral("元宵节")},
      {QStringLiteral("5-5"), QStringLiteral("端午节")},    {QStringLiteral("7-7"), QStringLiteral("七夕")},
      {QStringLiteral("7-15"), QStringLiteral("中元节")},   {QStringLiteral("8-15"), QStringLiteral("中秋节")},
      {QStringLiteral("9-9"), QStringLiteral("重阳节")},    {QStringLiteral("12-8"), QStringLiteral("腊八节")},
      {QStringLiteral("12-23"), QStringLiteral("北方小年")}, {QStringLiteral("12-24"), QStringLiteral("南方小年")},
  };
    // clang-format on
    return table;
}

const QMap<int, QString>& lunar_month_names()
{
    // clang-format off
  static const QMap<int, QString> table = {
      {1, QStringLiteral("正月")}, {2, QStringLiteral("二月")},   {3, QStringLiteral("三月")},
      {4, QStringLiteral("四月")}, {5, QStringLiteral("五月")},   {6, QStringLiteral("六月")},
      {7, QStringLiteral("七月")}, {8, QStringLiteral("八月")},   {9, QStringLiteral("九月")},
      {10, QStringLiteral("十月")}, {11, QStringLiteral("十一月")}, {12, QStringLiteral("腊月")},
  };
    // clang-format on
    return table;
}

namespace {

QString month_day_key(int month, int day)
{
    return QString::number(month) + QLatin1Char('-') + QString::number(day);
}

} // namespace

QString solar_festival_name(int month, int day)
{
    return solar_festivals().value(month_day_key(month, day));
}

QString lunar_festival_name(int lunar_month, int lunar_day)
{
    return lunar_festivals().value(month_day_key(lunar_month, lunar_day));
}

QString lunar_month_name(int month)
{
    const auto& names = lunar_month_names();
    const auto it = names.constFind(month);
    return it != names.cend() ? *it : QString::number(month) + QStringLiteral("月");
}

QString lunar_day_name(int day)
{
    // clang-format off
  static const std::array<QString, 30> names = {
      QStringLiteral("初一"), QStringLiteral("初二"), QStringLiteral("初三"), QStringLiteral("初四"),
      QStringLiteral("初五"), QStringLiteral("初六"), QStringLiteral("初七"), QStringLiteral("初八"),
      QStringLiteral("初九"), QStringLiteral("初十"), QStringLiteral("十一"), QStringLiteral("十二"),
      QStringLiteral("十三"), QStringLiteral("十四"), QStringLiteral("十五"), QStringLiteral("十六"),
      QStringLiteral("十七"), QStringLiteral("十八"), QStringLiteral("十九"), QStringLiteral("二十"),
      QStringLiteral("廿一"), QStringLiteral("廿二"), QStringLiteral("廿三"), QStringLiteral("廿四"),
      QStringLiteral("廿五"), QStringLiteral("廿六"), QStringLiteral("廿七"), QStringLiteral("廿八"),
      QStringLiteral("廿九"), QStringLiteral("三十"),
  };
    // clang-format on
    if (day < 1 || day > 30)
        return QString::number(day);
    return names[static_cast<std::size_t>(day - 1)];
}

} // namespace brindle
