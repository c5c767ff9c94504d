#pragma once
// Request and response records of the program's one HTTP(S) client.
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent in this order; a header with an empty value removes the client's
    // own header of that name.
    HttpHeaders headers;
    std::string body;
    // Seconds for the connection set-up and for every wait on the server
    // (like a socket time-out); 0 or less means no limit.
    double timeout = 30.0;
    // Optional cap on the whole exchange, in seconds.
    std::optional<double> total_timeout;
    // Ask the server for a gzip body. A gzip or deflate body is decoded
    // whether it was asked for or not.
    bool accept_gzip = false;
    bool follow_redirects = true;
    // Open a new connection for this request and close it afterwards instead
    // of reusing the thread's keep-alive connection.
    bool fresh_connection = false;
    // Leave the thread with this request's connection only: a kept-alive
    // connection to another server is closed, not kept beside it.
    bool single_connection = false;
    // Resolve and connect over IPv4 only (hosts whose IPv6 nodes drop
    // connections).
    bool ipv4_only = false;
    // Hand the body over as received: a gzip or deflate content coding is
    // left in place for the caller to undo (chunking is always undone).
    bool decode_content = true;
    // When set, the request ends with NetError(aborted) soon after the flag
    // turns true (checked about once a second while waiting): a stopping
    // worker does not wait out a slow server. Must outlive the request.
    const std::atomic<bool>* abort_flag = nullptr;
    // The most bytes of a successful body open() keeps (after any decoding); a
    // longer reply fails with a NetError of kind too_large. Callers set the
    // bound their answers fit; streamed bodies are bounded by their reader.
    std::size_t max_body_bytes = 8u << 20;
};

struct HttpResponse {
    long status = 0;
    std::string reason;  // reason phrase of the status line
    std::string url;     // after redirects
    HttpHeaders headers; // of the final response, in arrival order
    std::string body;

    // First value of the header `name` (case-insensitive), if present.
    std::optional<std::string> header(const std::string& name) const;
};

} // namespace brindle
