#include "net_ssl/net_failure_text.h"

#include <cerrno>

#include "net_ssl/curl_library.h"
#include "net_ssl/net_error.h"

namespace brindle {

namespace {

bool mentions(const char* text, const char* part)
{
    return std::string(text).find(part) != std::string::npos;
}

} // namespace

NetFailureCause net_failure_cause(const NetError& error)
{
    switch (error.kind()) {
    case NetErrorKind::timeout:
        return NetFailureCause::timeout;
    case NetErrorKind::too_large:
        return NetFailureCause::too_large;
    case NetErrorKind::aborted:
        return NetFailureCause::aborted;
    case NetErrorKind::bad_url:
        return NetFailureCause::bad_url;
    case NetErrorKind::http_status:
        return NetFailureCause::http_status;
    case NetErrorKind::transfer:
        return NetFailureCause::cut_reply;
    case NetErrorKind::tls:
        // The library's own wording for a certificate of another host.
        if (mentions(error.what(), "target host name"))
            return NetFailureCause::wrong_host;
        if (error.curl_code() == CURLE_PEER_FAILED_VERIFICATION)
            return NetFailureCause::certificate;
        return NetFailureCause::secure_channel;
    case NetErrorKind::connect:
        if (error.curl_code() == CURLE_COULDNT_RESOLVE_HOST)
            return NetFailureCause::name_not_found;
        if (error.curl_code() == CURLE_COULDNT_RESOLVE_PROXY)
            return NetFailureCause::proxy_not_found;
        if (error.os_error() == ECONNREFUSED)
            return NetFailureCause::refused;
        return NetFailureCause::no_connection;
    case NetErrorKind::other:
        break;
    }
    return NetFailureCause::other;
}

std::string net_cause_text(NetFailureCause cause)
{
    switch (cause) {
    case NetFailureCause::timeout:
        return "连接服务器超时";
    case NetFailureCause::refused:
        return "无法连接服务器（连接被拒绝）";
    case NetFailureCause::name_not_found:
        return "找不到服务器（域名无法解析）";
    case NetFailureCause::proxy_not_found:
        return "找不到代理服务器";
    case NetFailureCause::no_connection:
        return "无法连接服务器";
    case NetFailureCause::certificate:
        return "安全连接失败（服务器证书未通过验证）";
    case NetFailureCause::wrong_host:
        return "安全连接失败（证书与服务器地址不符）";
    case NetFailureCause::secure_channel:
        return "安全连接失败（证书或加密协商未通过）";
    case NetFailureCause::cut_reply:
        return "连接中断，未收到完整回复";
    case NetFailureCause::too_large:
        return "回复数据过大，已停止接收";
    case NetFailureCause::http_status:
        return "服务器返回错误状态";
    case NetFailureCause::aborted:
        return "请求已取消";
    case NetFailureCause::bad_url:
        return "地址无效";
    case NetFailureCause::other:
        break;
    }
    return "网络错误";
}

std::string net_failure_text(const std::exception& error)
{
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return "服务器返回 " + std::to_string(http->status());
    if (const auto* net = dynamic_cast<const NetError*>(&error))
        return net_cause_text(net_failure_cause(*net));
    return NET_UNREADABLE_ANSWER;
}

} // namespace brindle
