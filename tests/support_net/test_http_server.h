#pragma once
// A scriptable HTTP/1.1 server on 127.0.0.1 for network tests, plain or
// over TLS. Each connection runs on its own thread and keeps alive until the
// client closes it or a reply says otherwise; the handler decides every
// reply (status, headers, gzip, delays, broken connections).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/types.h>

namespace brindle::testnet {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct TestRequest {
    std::string method;
    std::string target; // path with its query
    Headers headers;    // in arrival order
    std::string body;
    int connection = 0; // 1 for the first accepted connection, and so on

    // First value of the header `name` (case-insensitive), empty if absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

struct TestReply {
    enum class Action {
        respond,       // send the reply
        close,         // close the connection without any reply
        truncate_body, // promise more body bytes than are sent, then close
        endless,       // stream the body (or filler) over and over, chunked, until the client leaves
    };
    int status = 200;
    std::string reason = "OK";
    Headers headers;
    std::string body;
    bool gzip = false;        // compress the body, add Content-Encoding
    bool chunked = false;     // Transfer-Encoding: chunked instead of a length
    int delay_ms = 0;         // wait before answering
    bool close_after = false; // close the connection after this reply
    int trickle_ms = 0;       // send the body one byte at a time, this far apart
    Action action = Action::respond;

    static TestReply text(std::string body, int status = 200, std::string reason = "OK");
};

class TestHttpServer {
public:
    using Handler = std::function<TestReply(const TestRequest&)>;

    // Plain HTTP.
    TestHttpServer();
    // HTTPS with the given certificate chain and key (PEM files).
    TestHttpServer(const std::string& cert_file, const std::string& key_file);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Replaces the handler; by default every request gets "200 ok".
    void set_handler(Handler handler);

    int port() const { return port_; }
    bool tls() const { return ssl_ctx_ != nullptr; }
    // "http(s)://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = "/") const;

    std::vector<TestRequest> requests() const;
    int request_count() const;
    int connection_count() const { return connections_.load(); }
    void clear_log();

    // Stops accepting, breaks open connections and joins every thread.
    void stop();

private:
    struct Connection;
    void start();
    void accept_loop();
    void serve(int fd, int id);
    void stream_endless(Connection& conn, const TestReply& reply);
    void trickle(Connection& conn, const TestReply& reply);
    bool sleep_unless_stopped(int ms);

    SSL_CTX* ssl_ctx_ = nullptr;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    Handler handler_;
    std::vector<TestRequest> log_;
    std::vector<std::thread> workers_;
    std::vector<int> open_fds_;
};

// gzip-compresses `data` (for scripted bodies and checks).
std::string gzip_compress(const std::string& data);

} // namespace brindle::testnet
