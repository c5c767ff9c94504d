#include "bt_core/browser_http.h"

#include <QStringDecoder>

#include "bt_core/engine_tables.h"
#include "bt_core/keepalive_transport.h"
#include "bt_core/source_endpoints.h"
#include "net_ssl/http/gb18030_text.h"
#include "net_ssl/opener.h"

namespace brindle::bt {

namespace {

std::string browser_get_text(const std::string& url, HttpHeaders headers, double timeout)
{
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.fresh_connection = true;
    request.max_body_bytes = BT_ANSWER_MAX_BYTES;
    request.headers = std::move(headers);
    return _decode_web_text(opener().open(request).body);
}

} // namespace

std::string _decode_web_text(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding to the end is what sets the error flag.
    static_cast<void>(QString(utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))));
    if (!utf8.hasError())
        return bytes;
    return Gb18030Text::decode_lossy(bytes).toStdString();
}

std::string _tencent_http_get(const std::string& url, double timeout)
{
    return browser_get_text(url,
                            {{"User-Agent", std::string(_TENCENT_UA)},
                             {"Referer", source_endpoints().tencent_referer},
                             {"Cache-Control", "no-cache"},
                             {"Pragma", "no-cache"}},
                            timeout);
}

std::string _ths_http_get(const std::string& url, double timeout)
{
    return browser_get_text(
        url, {{"User-Agent", std::string(_THS_UA)}, {"Accept", "*/*"}, {"Referer", source_endpoints().ths_referer}},
        timeout);
}

} // namespace brindle::bt
