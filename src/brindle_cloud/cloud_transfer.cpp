#include "brindle_cloud/cloud_transfer.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/file_too_large_error.h"
#include "Calendar/core/json_io.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/crypto/crypto_util.h"
#include "net_ssl/net_error.h"
#include "net_ssl/request_stop_scope.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/json_values.h"
#include "brindle_cloud/sync_bundle.h"
#include "cloud_api/cloud_action_reply.h"
#include "cloud_api/cloud_api.h"

#include <QFileInfo>
#include <memory>
#include <stdexcept>
#include <zstd.h>

namespace brindle::cloud {
namespace {

constexpr int kZstdLevel = 10;

QByteArray zstd_decompress(const QByteArray& data)
{
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(), &ZSTD_freeDStream);
    if (!stream)
        throw std::runtime_error("zstd unavailable");
    QByteArray out;
    const unsigned long long declared = ZSTD_getFrameContentSize(data.constData(), static_cast<size_t>(data.size()));
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR && declared < (1ULL << 30))
        out.reserve(static_cast<qsizetype>(declared));
    ZSTD_inBuffer in{data.constData(), static_cast<size_t>(data.size()), 0};
    QByteArray chunk(static_cast<qsizetype>(ZSTD_DStreamOutSize()), '\0');
    size_t status = 1;
    while (in.pos < in.size || status != 0) {
        ZSTD_outBuffer piece{chunk.data(), static_cast<size_t>(chunk.size()), 0};
        const size_t before = in.pos;
        status = ZSTD_decompressStream(stream.get(), &piece, &in);
        if (ZSTD_isError(status))
            throw std::runtime_error(ZSTD_getErrorName(status));
        out.append(chunk.constData(), static_cast<qsizetype>(piece.pos));
        if (piece.pos == 0 && in.pos == before)
            throw std::runtime_error("zstd frame is truncated");
    }
    return out;
}

// Whether the file holds a readable list of records. Only over such a file
// does an entry packed for a file missing at upload mean "no records";
// written over a settings file or the encrypted notes it would leave a file
// the program cannot read, so that file stays as it is.
bool holds_record_list(const QString& path)
{
    const JsonLoadResult loaded = load_json_ex(path, Json(), data_file_max_bytes(QFileInfo(path).fileName()));
    return loaded.status == JsonLoadStatus::Ok && loaded.value.is_array();
}

QString mb(qint64 bytes)
{
    return FileTooLargeError::megabytes_text(bytes) + QStringLiteral(" MB");
}

// A copy the program could not download again is never stored.
void refuse_unrestorable_payload(const QByteArray& payload)
{
    if (std::size_t(payload.size()) <= cloud_api::SYNC_PAYLOAD_MAX_BYTES)
        return;
    throw std::runtime_error(QStringLiteral("上传到云端失败：备份数据过大（加密后 %1，超过云端备份可取回的上限 %2），"
                                            "上传后将无法下载恢复，本次未上传。")
                                 .arg(mb(payload.size()), mb(qint64(cloud_api::SYNC_PAYLOAD_MAX_BYTES)))
                                 .toStdString());
}

// Nor one holding a file that its store would not read after a restore.
void refuse_unreadable_files(const QStringList& file_paths)
{
    for (const QString& path : file_paths) {
        const QFileInfo info(path);
        const qint64 bound = data_file_max_bytes(info.fileName());
        if (info.isFile() && info.size() > bound)
            throw std::runtime_error(QStringLiteral("上传到云端失败：%1 有 %2，超过程序可读取的上限 %3，本次未上传。")
                                         .arg(info.fileName(), mb(info.size()), mb(bound))
                                         .toStdString());
    }
}

// A file of the copy that the local store would not read (past its bound)
// is not written: the store would start empty and set it aside.
void refuse_unreadable_entries(const SyncBundle& bundle, const QStringList& file_paths)
{
    for (const QString& path : file_paths) {
        const QString name = QFileInfo(path).fileName();
        const qint64 size = bundle.content_size(name);
        const qint64 bound = data_file_max_bytes(name);
        if (size > bound)
            throw std::runtime_error(
                QStringLiteral("从云端下载失败：云端备份中的 %1 有 %2，超过程序可读取的上限 %3，本次未写入任何文件。")
                    .arg(name, mb(size), mb(bound))
                    .toStdString());
    }
}

} // namespace

QByteArray _cloud_compress(const QByteArray& data)
{
    if (!has_zstd())
        return data;
    QByteArray out(static_cast<qsizetype>(ZSTD_compressBound(static_cast<size_t>(data.size()))), '\0');
    // The one-shot call writes the content size into the frame header.
    const size_t size = ZSTD_compress(out.data(), static_cast<size_t>(out.size()), data.constData(),
                                      static_cast<size_t>(data.size()), kZstdLevel);
    if (ZSTD_isError(size))
        return data;
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray _cloud_decompress(const QByteArray& data)
{
    if (!has_zstd() || !data.startsWith(_ZSTD_MAGIC))
        return data;
    try {
        return zstd_decompress(data);
    } catch (const std::exception&) {
        // Downloaded bytes that only look compressed are taken as they came.
        return data;
    }
}

long long cloud_upload(const QString& module, const QStringList& file_paths, const QString&)
{
    refuse_unreadable_files(file_paths);
    long long total = 0;
    const SyncBundle bundle = SyncBundle::pack(file_paths, &total);
    const QByteArray payload = crypto_box().encrypt(_cloud_compress(bundle.serialize())).toBase64();
    refuse_unrestorable_payload(payload);
    try {
        cloud_api::call("sync_put", Json{{"module", module.toStdString()}, {"payload_b64", payload.toStdString()}});
    } catch (const std::exception& error) {
        throw std::runtime_error("上传到云端失败：" + std::string(error.what()));
    }
    return total;
}

std::vector<std::pair<QString, QByteArray>> cloud_download(const QString& module, const QStringList& file_paths,
                                                           const QString&)
{
    Json data;
    try {
        data = cloud_api::call("sync_get", Json{{"module", module.toStdString()}});
    } catch (const std::exception& error) {
        throw std::runtime_error("从云端下载失败：" + std::string(error.what()));
    }
    const Json payload = member_or_null(data, "payload_b64");
    if (!json_truthy(data) || !json_truthy(payload))
        throw std::runtime_error("云端没有该模块的数据，请先上传。");
    if (!payload.is_string())
        throw std::runtime_error("云端数据格式不正确");
    QByteArray token;
    if (!std_b64decode_strict(QByteArray::fromStdString(payload.get<std::string>()), &token))
        throw std::runtime_error("云端数据格式不正确");
    const QByteArray plain = _cloud_decompress(crypto_box().decrypt(token));
    const SyncBundle bundle = SyncBundle::parse(plain);
    refuse_unreadable_entries(bundle, file_paths);

    // A restore stopped before this point leaves every local file as it was.
    if (const auto* stop = RequestStopScope::current(); stop && (*stop)())
        throw NetError(NetErrorKind::aborted, "request aborted");
    for (const QString& path : file_paths) {
        const QString name = QFileInfo(path).fileName();
        if (!bundle.contains(name))
            continue;
        const QByteArray content = bundle.content(name);
        if (content == kAbsentAtUpload && !holds_record_list(path))
            continue;
        write_file_atomic(path, content);
    }
    std::vector<std::pair<QString, QByteArray>> entries;
    for (const QString& name : bundle.names())
        entries.emplace_back(name, bundle.content(name));
    return entries;
}

std::pair<bool, QString> cloud_test_connection()
{
    if (!has_cloud_api())
        return {false, QStringLiteral("缺少 cloud_api 模块")};
    try {
        const Json data = object_or_empty(cloud_api::call("ping", Json::object(), 8.0));
        const Json uid = member_or_null(data, "uid");
        QString shown = QStringLiteral("?");
        if (!uid.is_null())
            shown = uid.is_string() ? QString::fromStdString(uid.get<std::string>())
                                    : QString::fromStdString(dump_json(uid, JsonFormat::compact(false)));
        return {true, QStringLiteral("连接成功（账号 ID %1）").arg(shown)};
    } catch (const std::exception& error) {
        return {false, QString::fromUtf8(error.what())};
    }
}

} // namespace brindle::cloud
