#include "support_net/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <zlib.h>

namespace brindle::testnet {

std::string TestRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

bool TestRequest::has_header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

TestReply TestReply::text(std::string body, int status, std::string reason)
{
    TestReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    reply.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    return reply;
}

std::string gzip_compress(const std::string& data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// One accepted socket, plain or wrapped in TLS.
struct TestHttpServer::Connection {
    int fd_ = -1;
    SSL* ssl_ = nullptr;

    ~Connection() { SSL_free(ssl_); }

    long read_some(char* buf, int len)
    {
        if (ssl_) {
            const int n = SSL_read(ssl_, buf, len);
            return n > 0 ? n : -1;
        }
        const ssize_t n = ::recv(fd_, buf, len, 0);
        return n > 0 ? n : -1;
    }

    bool write_all(const std::string& data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            const int chunk = static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 16));
            long n;
            if (ssl_)
                n = SSL_write(ssl_, data.data() + done, chunk);
            else
                n = ::send(fd_, data.data() + done, chunk, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
};

TestHttpServer::TestHttpServer()
{
    start();
}

TestHttpServer::TestHttpServer(const std::string& cert_file, const std::string& key_file)
{
    ssl_ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ssl_ctx_ || SSL_CTX_use_certificate_chain_file(ssl_ctx_, cert_file.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ssl_ctx_, key_file.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("test server: cannot load " + cert_file);
    start();
}

TestHttpServer::~TestHttpServer()
{
    stop();
    SSL_CTX_free(ssl_ctx_);
}

void TestHttpServer::start()
{
    std::signal(SIGPIPE, SIG_IGN); // a client may hang up while we write
    handler_ = [](const TestRequest&) { return TestReply::text("ok"); };
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0)
        throw std::runtime_error("test server: cannot listen");
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

void TestHttpServer::set_handler(Handler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::string TestHttpServer::url(const std::string& path) const
{
    return std::string(tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TestRequest> TestHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

int TestHttpServer::request_count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(log_.size());
}

void TestHttpServer::clear_log()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

void TestHttpServer::stop()
{
    if (stopping_.exchange(true))
        return;
    stop_cv_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (acceptor_.joinable())
        acceptor_.join();
    ::close(listen_fd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        for (const int fd : open_fds_)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (std::thread& worker : workers)
        worker.join();
}

bool TestHttpServer::sleep_unless_stopped(int ms)
{
    std::unique_lock lock(mutex_);
    return !stop_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void TestHttpServer::accept_loop()
{
    while (!stopping_) {
        pollfd pfd{listen_fd_, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int id = ++connections_;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            break;
        }
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd, id] { serve(fd, id); });
    }
}

namespace {

bool parse_head(const std::string& head, TestRequest& request)
{
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const auto sp1 = first.find(' ');
    const auto sp2 = first.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return false;
    request.method = first.substr(0, sp1);
    request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end + 2;
    while (pos < head.size()) {
        line_end = head.find("\r\n", pos);
        if (line_end == std::string::npos)
            line_end = head.size();
        const std::string line = head.substr(pos, line_end - pos);
        pos = line_end + 2;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        const auto start = value.find_first_not_of(' ');
        request.headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : value.substr(start));
    }
    return true;
}

std::string render(const TestReply& reply, const std::string& body, bool close)
{
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    if (reply.gzip)
        out += "Content-Encoding: gzip\r\n";
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\n";
    } else {
        const std::size_t promised = body.size() + (reply.action == TestReply::Action::truncate_body ? 100 : 0);
        out += "Content-Length: " + std::to_string(promised) + "\r\n";
    }
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!reply.chunked) {
        out += body;
        return out;
    }
    const std::size_t chunk_len = 7; // small chunks exercise the client's chunked reads
    for (std::size_t i = 0; i < body.size(); i += chunk_len) {
        const std::string part = body.substr(i, chunk_len);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

} // namespace

void TestHttpServer::stream_endless(Connection& conn, const TestReply& reply)
{
    TestReply head = reply;
    head.chunked = true;
    std::string out = render(head, std::string(), false);
    out.resize(out.size() - 5); // no last chunk: the body never ends
    const std::string piece = reply.body.empty() ? std::string(1 << 16, 'x') : reply.body;
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::string chunk = size + piece + "\r\n";
    if (!conn.write_all(out))
        return;
    while (!stopping_ && conn.write_all(chunk)) { }
}

void TestHttpServer::trickle(Connection& conn, const TestReply& reply)
{
    TestReply plain = reply;
    plain.chunked = false;
    const std::string whole = render(plain, reply.body, true);
    const std::size_t body_at = whole.find("\r\n\r\n") + 4;
    if (!conn.write_all(whole.substr(0, body_at)))
        return;
    for (std::size_t i = body_at; i < whole.size(); ++i)
        if (!sleep_unless_stopped(reply.trickle_ms) || !conn.write_all(whole.substr(i, 1)))
            return;
}

void TestHttpServer::serve(int fd, int id)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connection conn;
    conn.fd_ = fd;
    bool alive = true;
    if (ssl_ctx_) {
        conn.ssl_ = SSL_new(ssl_ctx_);
        SSL_set_fd(conn.ssl_, fd);
        alive = SSL_accept(conn.ssl_) == 1;
        ERR_clear_error();
    }

    std::string buffer;
    char chunk[16384];
    while (alive && !stopping_) {
        std::size_t head_end;
        while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
            const long n = conn.read_some(chunk, sizeof chunk);
            if (n <= 0) {
                alive = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        if (!alive)
            break;
        TestRequest request;
        request.connection = id;
        if (!parse_head(buffer.substr(0, head_end), request))
            break;
        buffer.erase(0, head_end + 4);
        const std::string length = request.header("Content-Length");
        const std::size_t need = length.empty() ? 0 : std::stoul(length);
        while (buffer.size() < need) {
            const long n = conn.read_some(chunk, sizeof chunk);
            if (n <= 0) {
                alive = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        if (!alive)
            break;
        request.body = buffer.substr(0, need);
        buffer.erase(0, need);

        Handler handler;
        {
            std::lock_guard lock(mutex_);
            log_.push_back(request);
            handler = handler_;
        }
        const TestReply reply = handler(request);
        if (reply.delay_ms > 0 && !sleep_unless_stopped(reply.delay_ms))
            break;
        if (reply.action == TestReply::Action::close)
            break;
        if (reply.action == TestReply::Action::endless) {
            stream_endless(conn, reply);
            break;
        }
        if (reply.trickle_ms > 0) {
            trickle(conn, reply);
            break;
        }
        const bool close = reply.close_after || reply.action == TestReply::Action::truncate_body
            || strcasecmp(request.header("Connection").c_str(), "close") == 0;
        const std::string body = reply.gzip ? gzip_compress(reply.body) : reply.body;
        if (!conn.write_all(render(reply, request.method == "HEAD" ? std::string() : body, close)) || close)
            break;
    }

    if (conn.ssl_ && alive)
        SSL_shutdown(conn.ssl_);
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::erase(open_fds_, fd);
}

} // namespace brindle::testnet
