#include "market/market_error_text.h"

#include "net_ssl/net_error.h"

namespace brindle {

QString market_error_text(const std::exception& e)
{
    if (const auto* http = dynamic_cast<const HttpError*>(&e))
        return QStringLiteral("服务器返回 %1").arg(http->status());
    if (const auto* net = dynamic_cast<const NetError*>(&e)) {
        switch (net->kind()) {
        case NetErrorKind::bad_url:
            return QStringLiteral("地址无效");
        case NetErrorKind::connect:
            return QStringLiteral("无法连接服务器");
        case NetErrorKind::timeout:
            return QStringLiteral("连接超时");
        case NetErrorKind::tls:
            return QStringLiteral("安全连接失败（证书未通过验证）");
        case NetErrorKind::transfer:
            return QStringLiteral("数据传输中断");
        case NetErrorKind::aborted:
            return QStringLiteral("请求已取消");
        case NetErrorKind::http_status:
        case NetErrorKind::other:
            break;
        }
        return QStringLiteral("网络错误");
    }
    return QString::fromUtf8(e.what());
}

}  // namespace brindle
