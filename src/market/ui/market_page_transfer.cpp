// The watch list to and from a text file of keys.
#include "market/ui/market_page.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

#include "Calendar/core/widgets/zh_dialogs.h"
#include "market/market_code.h"

namespace brindle {

void MarketPage::import_watch()
{
    const QString path = zh_get_open_file_name(window(), QStringLiteral("导入自选股"), QString(),
                                               QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    if (!path.isEmpty())
        import_from(path);
}

void MarketPage::export_watch()
{
    const QString path = zh_get_save_file_name(window(), QStringLiteral("导出自选股"), QStringLiteral("watchlist.txt"),
                                               QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    if (!path.isEmpty())
        export_to(path);
}

void MarketPage::import_from(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        set_status(QStringLiteral("读取失败：") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        set_status(QStringLiteral("读取失败：文件不是 UTF-8 文本"));
        return;
    }
    static const QRegularExpression separators(QStringLiteral("[\\s,，;；]+"));
    int added = 0;
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts)) {
        const std::optional<QString> key = _market_normalize_code(token);
        if (!key || std::any_of(watch_.begin(), watch_.end(), [&](const WatchItem& w) { return w.key == *key; }))
            continue;
        watch_.push_back({*key, QString(), QString(), false});
        ++added;
    }
    save();
    render_soon();
    refresh(true);
    set_status(QStringLiteral("已导入 %1 只。").arg(added));
}

void MarketPage::export_to(const QString& path)
{
    QByteArray bytes;
    for (const WatchItem& w : watch_)
        bytes += w.key.toUtf8() + '\n';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        set_status(QStringLiteral("导出失败：") + file.errorString());
        return;
    }
    file.close();
    set_status(QStringLiteral("已导出 %1 只到 %2").arg(watch_.size()).arg(QFileInfo(path).fileName()));
}

} // namespace brindle
