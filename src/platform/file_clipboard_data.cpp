#include "platform/file_clipboard_data.h"

#include "platform/fs_name_codec.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace brindle {

QMimeData* make_file_clipboard_data(const QStringList& paths, bool cut)
{
    QList<QUrl> urls;
    QString text;
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString& p : paths) {
        const QUrl url = fs_local_file_url(p); // the name's bytes, whatever they are
        urls << url;
        text += p + QStringLiteral("\r\n");
        gnome += '\n' + url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls); // text/uri-list
    data->setText(text);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    if (cut)
        data->setData(QStringLiteral("application/x-kde-cutselection"), QByteArrayLiteral("1"));
    return data;
}

} // namespace brindle
