#include "net_ssl/opener.h"

#include "net_ssl/openssl_library.h"
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "net_ssl/curl_handle.h"
#include "net_ssl/curl_library.h"
#include "net_ssl/lookup_pins.h"
#include "net_ssl/request_stop_scope.h"
#include "net_ssl/tls_context.h"
#include "net_ssl/transfer_cut.h"

namespace brindle {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> g_opener_ids{0};

// Error bodies are kept for the caller's HttpError, up to this size.
constexpr std::size_t kMaxErrorBody = 1 << 20;

struct Transfer {
    HttpResponse response;
    const Opener::ChunkSink* sink = nullptr;
    const Opener::HeadCheck* head_check = nullptr;
    bool head_seen = false;
    bool head_refused = false;
    std::size_t chunk_size = 0;
    std::string pending; // sink mode: bytes not yet handed over
    bool sink_refused = false;
    std::size_t max_body = 0; // whole-body mode: the most bytes kept
    bool body_too_large = false;
    bool error_body_cut = false; // an error reply's body past kMaxErrorBody

    double idle_limit = 0; // seconds, 0 = none
    Clock::time_point last_activity = Clock::now();
    curl_off_t last_bytes = 0;
    bool idle_expired = false;
    const std::atomic<bool>* abort_flag = nullptr;
    const std::function<bool()>* stop_test = nullptr; // the thread's stop scope
    bool aborted = false;

    bool stop_asked() const
    {
        return (abort_flag && abort_flag->load(std::memory_order_relaxed)) || (stop_test && (*stop_test)());
    }

    bool success_status() const { return response.status >= 200 && response.status <= 299; }
};

struct SlistFree {
    void operator()(curl_slist* list) const { curl_calls().slist_free_all(list); }
};

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: an interim, proxy or redirect reply is over.
        t->response.headers.clear();
        t->response.reason.clear();
        const auto first_space = line.find(' ');
        if (first_space != std::string::npos) {
            t->response.status = std::strtol(line.c_str() + first_space + 1, nullptr, 10);
            const auto second_space = line.find(' ', first_space + 1);
            if (second_space != std::string::npos)
                t->response.reason = line.substr(second_space + 1);
        }
        return n;
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos && colon > 0) {
        std::string value = line.substr(colon + 1);
        const auto start = value.find_first_not_of(" \t");
        value = start == std::string::npos ? std::string() : value.substr(start);
        t->response.headers.emplace_back(line.substr(0, colon), value);
    }
    return n;
}

// Hands the head of a successful reply to the caller's check, once.
bool pass_head(Transfer* t)
{
    if (t->head_seen)
        return true;
    t->head_seen = true;
    if (t->head_check && *t->head_check && !(*t->head_check)(t->response)) {
        t->head_refused = true;
        return false;
    }
    return true;
}

bool flush_chunks(Transfer* t, bool everything)
{
    std::size_t offset = 0;
    while (t->pending.size() - offset >= t->chunk_size || (everything && offset < t->pending.size())) {
        const std::size_t len = std::min(t->chunk_size, t->pending.size() - offset);
        if (!(*t->sink)(t->pending.data() + offset, len)) {
            t->sink_refused = true;
            return false;
        }
        offset += len;
    }
    t->pending.erase(0, offset);
    return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->sink || !t->success_status()) {
        if (t->success_status() && t->response.body.size() + n > t->max_body) {
            t->body_too_large = true;
            return 0;
        }
        // An error reply is kept up to its own bound and then cut short: a
        // server that never ends one must not hold the request forever.
        if (!t->success_status() && t->response.body.size() + n > kMaxErrorBody) {
            t->response.body.append(data, kMaxErrorBody - t->response.body.size());
            t->error_body_cut = true;
            return 0;
        }
        t->response.body.append(data, n);
        return n;
    }
    if (!pass_head(t))
        return 0;
    t->pending.append(data, n);
    return flush_chunks(t, false) ? n : 0;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->stop_asked()) {
        t->aborted = true;
        return 1;
    }
    const Clock::time_point now = Clock::now();
    if (dlnow + ulnow != t->last_bytes) {
        t->last_bytes = dlnow + ulnow;
        t->last_activity = now;
        return 0;
    }
    if (t->idle_limit > 0 && std::chrono::duration<double>(now - t->last_activity).count() > t->idle_limit) {
        t->idle_expired = true;
        return 1;
    }
    return 0;
}

// Called from inside libcurl: nothing may be thrown through it. OpenSSL is
// loaded by then (the trust store passed in was made with it).
CURLcode install_trust(CURL*, void* ssl_ctx, void* store)
{
    try {
        openssl_calls().SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
        return CURLE_OK;
    } catch (...) {
        return CURLE_SSL_CERTPROBLEM;
    }
}

long to_ms(double seconds)
{
    return std::max(1L, static_cast<long>(std::llround(seconds * 1000.0)));
}

NetErrorKind kind_of(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return NetErrorKind::bad_url;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return NetErrorKind::connect;
    case CURLE_OPERATION_TIMEDOUT:
        return NetErrorKind::timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return NetErrorKind::tls;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2_STREAM:
        return NetErrorKind::transfer;
    default:
        return NetErrorKind::other;
    }
}

curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address)
{
    const int fd = open_transfer_socket(address->family, address->socktype, address->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int close_socket(void*, curl_socket_t fd)
{
    close_transfer_socket(fd);
    return 0;
}

[[noreturn]] void raise_failure(CURLcode code, const char* errbuf, const Transfer& t, int os_error = 0)
{
    // A transfer cut by the program's close is a stopped one, whatever the
    // cut socket made of it.
    if (t.aborted || transfers_cut())
        throw NetError(NetErrorKind::aborted, "request aborted", static_cast<int>(code));
    if (t.idle_expired)
        throw NetError(NetErrorKind::timeout, "timed out waiting for the server",
                       static_cast<int>(CURLE_OPERATION_TIMEDOUT));
    if (t.head_refused)
        throw NetError(NetErrorKind::transfer, "the reply was refused by its reader", static_cast<int>(code));
    if (t.sink_refused)
        throw NetError(NetErrorKind::transfer, "the body was refused by its reader", static_cast<int>(code));
    if (t.body_too_large)
        throw NetError(NetErrorKind::too_large,
                       "the reply body is larger than " + std::to_string(t.max_body) + " bytes",
                       static_cast<int>(code));
    std::string message = errbuf[0] ? std::string(errbuf) : curl_calls().easy_strerror(code);
    const NetErrorKind kind = kind_of(code);
    if (kind == NetErrorKind::tls)
        throw TlsError(message, static_cast<int>(code));
    throw NetError(kind, message, static_cast<int>(code), os_error);
}

} // namespace

void Opener::check_url(const std::string& url)
{
    const CurlCalls& api = curl_calls();
    std::unique_ptr<CURLU, decltype(api.url_cleanup)> parsed(api.url(), api.url_cleanup);
    if (!parsed || api.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw NetError(NetErrorKind::bad_url, "unknown url type: " + url);
    char* scheme = nullptr;
    api.url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    const bool web = scheme && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
    api.free(scheme);
    if (!web)
        throw NetError(NetErrorKind::bad_url, "unknown url type: " + url);
}

namespace {

HttpResponse perform(const Opener& opener, const HttpRequest& request, const Opener::ChunkSink* sink,
                     std::size_t chunk_size, const Opener::HeadCheck* head_check = nullptr)
{
    Opener::check_url(request.url);
    Transfer t;
    t.abort_flag = request.abort_flag;
    t.stop_test = RequestStopScope::current();
    if (t.stop_asked())
        throw NetError(NetErrorKind::aborted, "request aborted");
    const CurlCalls& api = curl_calls();
    CURL* curl = CurlHandle::for_thread(opener.id());

    t.sink = sink;
    t.head_check = head_check;
    t.chunk_size = std::max<std::size_t>(1, chunk_size);
    t.max_body = request.max_body_bytes;
    t.idle_limit = request.timeout > 0 ? request.timeout : 0;

    char errbuf[CURL_ERROR_SIZE] = {0};
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);

    // Trust comes only from the shared store; certificate and host-name
    // checks are always on.
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    api.easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    api.easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    api.easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, install_trust);
    api.easy_setopt(curl, CURLOPT_SSL_CTX_DATA, opener.tls().trust_store());

    if (request.timeout > 0)
        api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, to_ms(request.timeout));
    if (request.total_timeout && *request.total_timeout > 0)
        api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, to_ms(*request.total_timeout));
    api.easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    api.easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, close_socket);
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    if (request.single_connection)
        api.easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    if (request.fresh_connection) {
        api.easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        api.easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }

    if (request.method == "GET") {
        api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST")
            api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }

    if (request.ipv4_only)
        api.easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);

    // Compressed replies are decoded unless the caller wants the raw body;
    // the Accept-Encoding header is only sent when the caller asks for
    // compression.
    if (request.decode_content)
        api.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    else
        api.easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_slist* raw_headers = nullptr;
    bool caller_sets_encoding = false;
    for (const auto& [name, value] : request.headers) {
        caller_sets_encoding = caller_sets_encoding || strcasecmp(name.c_str(), "Accept-Encoding") == 0;
        const std::string line = value.empty() ? name + ":" : name + ": " + value;
        raw_headers = api.slist_append(raw_headers, line.c_str());
    }
    if (!request.accept_gzip && !caller_sets_encoding)
        raw_headers = api.slist_append(raw_headers, "Accept-Encoding:");
    raw_headers = api.slist_append(raw_headers, "Expect:");
    std::unique_ptr<curl_slist, SlistFree> headers(raw_headers);
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    // A stoppable request's name is looked up where a stop can leave it.
    const std::function<bool()> stop_asked = [&t] { return t.stop_asked(); };
    const bool stoppable = t.abort_flag || t.stop_test;
    std::unique_ptr<curl_slist, SlistFree> pins(lookup_pins(request, stoppable ? &stop_asked : nullptr));
    api.easy_setopt(curl, CURLOPT_RESOLVE, pins.get());

    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    const CURLcode code = api.easy_perform(curl);
    // The handle outlives this call: drop every pointer into this frame.
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    api.easy_setopt(curl, CURLOPT_RESOLVE, nullptr);
    if (code != CURLE_OK && t.error_body_cut)
        throw HttpError(std::move(t.response));
    if (code != CURLE_OK) {
        // Say why a connection failed ("Connection refused", "Network is
        // unreachable"): callers tell the causes apart by these words.
        long os_errno = 0;
        if (code == CURLE_COULDNT_CONNECT && api.easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK
            && os_errno != 0) {
            const std::string reason = std::string(errbuf[0] ? errbuf : api.easy_strerror(code)) + " ("
                + std::strerror(static_cast<int>(os_errno)) + ")";
            std::snprintf(errbuf, sizeof errbuf, "%s", reason.c_str());
        }
        raise_failure(code, errbuf, t, static_cast<int>(os_errno));
    }

    char* final_url = nullptr;
    if (api.easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url)
        t.response.url = final_url;
    long status = 0;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status)
        t.response.status = status;

    if (!t.success_status())
        throw HttpError(std::move(t.response));
    if (sink && (!pass_head(&t) || !flush_chunks(&t, true)))
        raise_failure(CURLE_WRITE_ERROR, "", t);
    return std::move(t.response);
}

} // namespace

Opener::Opener(const TlsContext& tls) : tls_(tls), id_(++g_opener_ids) { }

HttpResponse Opener::open(const HttpRequest& request) const
{
    return perform(*this, request, nullptr, 0);
}

HttpResponse Opener::open_stream(const HttpRequest& request, const ChunkSink& sink, std::size_t chunk_size,
                                 const HeadCheck& on_head) const
{
    return perform(*this, request, &sink, chunk_size, &on_head);
}

HttpResponse Opener::get(const std::string& url, const HttpHeaders& headers, double timeout) const
{
    HttpRequest request;
    request.url = url;
    request.headers = headers;
    request.timeout = timeout;
    return open(request);
}

HttpResponse Opener::post(const std::string& url, const std::string& body, const HttpHeaders& headers,
                          double timeout) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.headers = headers;
    request.timeout = timeout;
    return open(request);
}

} // namespace brindle
