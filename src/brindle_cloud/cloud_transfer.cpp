#include "brindle_cloud/cloud_transfer.h"

#include "Calendar/core/atomic_file.h"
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
    const JsonLoadResult loaded = load_json_ex(path, Json(), kRecordFileMaxBytes);
    return loaded.status == JsonLoadStatus::Ok && loaded.value.is_array();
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
    long long total = 0;
    const SyncBundle bundle = SyncBundle::pack(file_paths, &total);
    const QByteArray token = crypto_box().encrypt(_cloud_compress(bundle.serialize()));
    try {
        cloud_api::call("sync_put",
                        Json{{"module", module.toStdString()}, {"payload_b64", token.toBase64().toStdString()}});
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
