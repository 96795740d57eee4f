// The web server's request reader on any bytes: it never reads past what it was given,
// refuses what breaks a bound, and what it accepts holds no byte that could cut a log line
// or reach a page name undecoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/http_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    orv_server::HttpLimits limits;
    limits.maxHeadBytes = 1024;  // small, so the fuzzer reaches the bounds
    limits.maxHeaders = 8;
    limits.maxBodyBytes = 256;
    orv_server::HttpRequest req;
    const orv_server::HeadResult r = orv_server::ParseRequest(in, limits, req);
    if (r.consumed > in.size()) std::abort();
    if (r.status == 0 && in.size() - r.consumed > limits.maxHeadBytes + limits.maxBodyBytes) std::abort();
    if (r.status != 200) return 0;
    if (static_cast<int>(req.headers.size()) > limits.maxHeaders) std::abort();
    if (req.target.empty() || req.target[0] != '/') std::abort();
    for (char c : req.target)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) std::abort();
    if (req.path.find('\0') != std::string::npos) std::abort();
    const std::string logged = orv_server::EscapeForLog(req.path);
    for (char c : logged)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') std::abort();
    for (const auto& [key, value] : orv_server::ParseQuery(req.query))
        if (key.empty() || key.find('\0') != std::string::npos || value.find('\0') != std::string::npos) std::abort();
    // A second parse of what is left behind must also stay in bounds.
    orv_server::HttpRequest next;
    if (orv_server::ParseRequest(std::string_view(in).substr(r.consumed), limits, next).consumed > in.size() - r.consumed)
        std::abort();
    return 0;
}
