#pragma once
// Browser-like GETs of the public K-line services: a new connection per
// call, redirects followed, the body decoded as UTF-8 or else as GB18030
// (each bad sequence becoming U+FFFD), returned as UTF-8 text. Connection
// failures, time-outs and statuses outside 200-299 throw the client's
// NetError.
#include <string>

namespace brindle::bt {

// With the Tencent User-Agent, the Tencent site as Referer and no-cache
// headers; also the EastMoney source's second transport.
std::string _tencent_http_get(const std::string& url, double timeout = 15.0);

// With the THS User-Agent, "Accept: */*" and the THS stock pages as Referer.
std::string _ths_http_get(const std::string& url, double timeout = 8.0);

// UTF-8 text of `bytes`, decoded as UTF-8 when valid, else as GB18030.
std::string _decode_web_text(const std::string& bytes);

} // namespace brindle::bt
