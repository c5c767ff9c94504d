#include "brindle_cloud/sync_bundle.h"

#include "Calendar/core/deferred_writes.h"
#include "brindle_cloud/crypto/crypto_util.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace brindle::cloud {

SyncBundle SyncBundle::pack(const QStringList& paths, long long* byte_count)
{
    SyncBundle bundle;
    long long total = 0;
    for (const QString& path : paths) {
        // A setting just changed goes up as the user set it.
        wait_for_queued_writes(path);
        QByteArray content;
        if (!QFileInfo::exists(path)) {
            content = QByteArray(kAbsentAtUpload);
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("无法读取文件 " + path.toStdString() + "："
                                         + file.errorString().toStdString());
            content = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error("无法读取文件 " + path.toStdString() + "："
                                         + file.errorString().toStdString());
        }
        bundle.add(QFileInfo(path).fileName(), content);
        total += content.size();
    }
    if (byte_count)
        *byte_count = total;
    return bundle;
}

SyncBundle SyncBundle::parse(const QByteArray& utf8)
{
    const auto value = parse_json_bytes(utf8.toStdString());
    if (!value || !value->is_object())
        throw std::runtime_error("云端数据格式不正确");
    SyncBundle bundle;
    const auto files = value->find("files");
    if (files != value->end() && files->is_object())
        bundle.files_ = *files;
    return bundle;
}

void SyncBundle::add(const QString& name, const QByteArray& content)
{
    files_[name.toStdString()] = content.toBase64().toStdString();
}

QByteArray SyncBundle::serialize() const
{
    Json bundle = Json::object();
    bundle["v"] = 1;
    bundle["files"] = files_;
    return QByteArray::fromStdString(dump_json(bundle, JsonFormat::compact(false)));
}

QStringList SyncBundle::names() const
{
    QStringList out;
    for (auto it = files_.begin(); it != files_.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

bool SyncBundle::contains(const QString& name) const
{
    return files_.contains(name.toStdString());
}

QByteArray SyncBundle::content(const QString& name) const
{
    const auto it = files_.find(name.toStdString());
    QByteArray decoded;
    if (it == files_.end() || !it->is_string()
        || !std_b64decode_strict(QByteArray::fromStdString(it->get<std::string>()), &decoded))
        throw std::runtime_error("云端数据中的文件 " + name.toStdString() + " 已损坏");
    return decoded;
}

qint64 SyncBundle::content_size(const QString& name) const
{
    const auto it = files_.find(name.toStdString());
    if (it == files_.end() || !it->is_string())
        return 0;
    const std::string& text = it->get_ref<const std::string&>();
    qint64 padding = 0;
    for (auto c = text.rbegin(); c != text.rend() && *c == '=' && padding < 2; ++c)
        ++padding;
    return qint64(text.size() / 4) * 3 - padding;
}

} // namespace brindle::cloud
