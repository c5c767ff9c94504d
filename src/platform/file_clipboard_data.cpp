#include "platform/file_clipboard_data.h"

#include "platform/fs_name_codec.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace brindle {

QMimeData* make_file_clipboard_data(const QStringList& paths, bool cut)
{
    QList<QUrl> urls;
    QByteArray text;
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString& p : paths) {
        const QUrl url = fs_local_file_url(p); // the name's bytes, whatever they are
        urls << url;
        text += fs_encode(p) + "\r\n"; // the name's bytes, as the URLs hold them
        gnome += '\n' + url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls); // text/uri-list
    data->setData(QStringLiteral("text/plain"), text);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    if (cut)
        data->setData(QStringLiteral("application/x-kde-cutselection"), QByteArrayLiteral("1"));
    return data;
}

} // namespace brindle
