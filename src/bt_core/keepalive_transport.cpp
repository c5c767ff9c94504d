#include "bt_core/keepalive_transport.h"

#include <strings.h>
#include <zlib.h>

#include "bt_core/engine_tables.h"
#include "bt_core/source_endpoints.h"
#include "net_ssl/net_error.h"
#include "net_ssl/net_failure_text.h"
#include "net_ssl/opener.h"

namespace brindle::bt {

namespace {

bool has_header(const HeaderList& headers, const char* name)
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return true;
    return false;
}

} // namespace

std::string _fetch_failure_cause(const std::exception& error)
{
    if (const auto* tickvault = dynamic_cast<const TickvaultHttpError*>(&error);
        tickvault && !tickvault->cause().empty())
        return tickvault->cause();
    return net_failure_text(error);
}

bool _gunzip(const std::string& data, std::string& out, std::size_t max_bytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    std::string result;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        result.append(buffer, sizeof buffer - stream.avail_out);
        if (result.size() > max_bytes || (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            break;
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return false;
    out = std::move(result);
    return true;
}

std::string _http_get(const std::string& url, double timeout, const HeaderList& headers)
{
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.decode_content = false;
    request.follow_redirects = false;
    request.single_connection = true;
    request.max_body_bytes = BT_ANSWER_MAX_BYTES;
    request.headers.assign(headers.begin(), headers.end());
    if (!has_header(headers, "Connection"))
        request.headers.emplace_back("Connection", "keep-alive");
    if (!has_header(headers, "Accept-Encoding"))
        request.headers.emplace_back("Accept-Encoding", "identity");
    // No User-Agent of the client's own.
    request.headers.emplace_back("User-Agent", "");

    std::string last_failure;
    std::string last_cause;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first attempt reuses the thread's connection; after a failure
        // the second one starts afresh.
        request.fresh_connection = attempt > 0;
        try {
            HttpResponse response = opener().open(request);
            const auto encoding = response.header("Content-Encoding");
            if (encoding && encoding->find("gzip") != std::string::npos) {
                std::string inflated;
                if (_gunzip(response.body, inflated))
                    response.body = std::move(inflated);
            }
            if (response.status != 200) {
                last_failure = "tickvault http " + std::to_string(response.status);
                last_cause = "服务器返回 " + std::to_string(response.status);
                continue;
            }
            return std::move(response.body);
        } catch (const HttpError& e) {
            last_failure = "tickvault http " + std::to_string(e.status());
            last_cause = net_failure_text(e);
        } catch (const NetError& e) {
            // A stopped caller is not asked again, nor is one whose answer
            // would be as large the second time.
            if (e.kind() == NetErrorKind::aborted || e.kind() == NetErrorKind::too_large)
                throw TickvaultHttpError(e.what(), net_failure_text(e));
            last_failure = e.what();
            last_cause = net_failure_text(e);
        } catch (const std::exception& e) {
            last_failure = e.what();
            last_cause = net_failure_text(e);
        }
    }
    throw TickvaultHttpError(last_failure, last_cause);
}

std::string _ipv4_http_get(const std::string& host, const std::string& path, double timeout, int port)
{
    HttpRequest request;
    request.url = "https://" + host + (port == 443 ? std::string() : ":" + std::to_string(port)) + path;
    request.timeout = timeout;
    request.ipv4_only = true;
    request.fresh_connection = true;
    request.decode_content = false;
    request.follow_redirects = false;
    request.max_body_bytes = BT_ANSWER_MAX_BYTES;
    request.headers = {{"User-Agent", std::string(_THS_UA)},
                       {"Accept", "*/*"},
                       {"Referer", source_endpoints().eastmoney_referer},
                       {"Connection", "close"}};
    try {
        return opener().open(request).body;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace brindle::bt
