#include "server/web.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/password_digest.h"
#include "common/server_config.h"
#include "common/spell_cost.h"
#include "platform/sys/files.h"

namespace orv_server {

namespace {

constexpr const char* kText = "text/plain";
constexpr std::uint64_t kMaxPageBytes = 1u << 20;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SendError(httplib::Response& res, const std::string& reason) { res.set_content("!" + reason + "\n", kText); }

// The player and digest of a download, checked; false (with the "!" reply sent) otherwise.
bool Authorise(Store& store, const httplib::Request& req, httplib::Response& res, std::string& player) {
    // Query values arrive percent-decoded; the name is checked before any use.
    player = req.get_param_value("player");
    if (!IsValidAccountName(player)) {
        SendError(res, "Invalid player name.");
        return false;
    }
    const std::string pass = req.get_param_value("pass");
    long long digest = -1;
    auto [p, ec] = std::from_chars(pass.data(), pass.data() + pass.size(), digest);
    if (ec != std::errc() || p != pass.data() + pass.size()) digest = -1;
    if (!store.CheckDigest(player, digest)) {
        SendError(res, "Unknown player or wrong password.");
        return false;
    }
    return true;
}

std::string Announced(const WebSettings& s, const httplib::Request& req, int port) {
    // A wildcard address names no host; announce the address the request came in on.
    std::string host = s.host;
    if ((host == "0.0.0.0" || host == "::" || host.empty()) && req.local_addr.find(':') == std::string::npos &&
        !req.local_addr.empty())
        host = req.local_addr;
    return host + ":" + std::to_string(port);
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

bool IsValidPageName(std::string_view page) {
    if (page.empty() || page.size() > 64) return false;
    return std::all_of(page.begin(), page.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

WebPart::WebPart(Store& store, WebSettings settings)
    : m_store(store), m_settings(std::move(settings)), m_http(std::make_unique<httplib::Server>()) {
    auto& http = *m_http;
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_payload_max_length(64 * 1024);

    http.Get("/config/servers", [this](const httplib::Request& req, httplib::Response& res) {
        // "www" first: a reader that stops at "lobby down" has then seen the web server.
        std::string lines = "www " + Announced(m_settings, req, m_port) + "\n";
        if (m_settings.lobbyDown)
            lines += "lobby down\n";
        else
            lines += "lobby " + Announced(m_settings, req, m_settings.lobbyPort) + "\n";
        res.set_content(lines, kText);
    });

    const std::string product = "/config/" + QM_Misc::GetProductName();
    http.Get(product + "/coll", [this](const httplib::Request& req, httplib::Response& res) {
        std::string player;
        if (!Authorise(m_store, req, res, player)) return;
        auto cards = m_store.Collection(player);
        if (!cards) return SendError(res, "Unknown player or wrong password.");
        std::string text = "* Collection of " + player + "\n";
        for (auto [id, copies] : *cards) text += std::to_string(id) + ":" + std::to_string(copies) + "\n";
        res.set_content(text, kText);
    });

    http.Get(product + "/costs", [this](const httplib::Request& req, httplib::Response& res) {
        std::string player;
        if (!Authorise(m_store, req, res, player)) return;
        std::string text = "* Spell costs: card id:first amount:second amount:house\n";
        for (const CostRow& c : m_store.Costs()) text += FormatCostLine(c.id, c.first, c.second, c.house) + "\n";
        res.set_content(text, kText);
    });

    http.Get(product + "/urls", [this](const httplib::Request& req, httplib::Response& res) {
        // The page is the query's first element, a bare name: "urls?HelpContents&login=...".
        const auto q = req.target.find('?');
        std::string_view first = q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1);
        first = first.substr(0, first.find('&'));
        const auto page = PercentDecode(first);
        std::optional<std::string> html;
        if (page && IsValidPageName(*page)) html = plat::readFile(m_settings.pagesDir / (*page + ".htm"), kMaxPageBytes);
        if (!html) {
            res.status = 404;
            res.set_content("<!DOCTYPE html>\n<html><body><h1>No such page</h1></body></html>\n", "text/html");
            return;
        }
        res.set_content(*html, "text/html; charset=utf-8");
    });

    // One line per request, without the query: it carries the password digest.
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "orvalis-server: %s %s %s -> %d\n", req.remote_addr.c_str(), req.method.c_str(),
                     req.path.c_str(), res.status);
    });
}

WebPart::~WebPart() = default;

int WebPart::Bind(int port) {
    if (port == 0)
        m_port = m_http->bind_to_any_port(m_settings.host);
    else
        m_port = m_http->bind_to_port(m_settings.host, port) ? port : -1;
    return m_port;
}

bool WebPart::Run() { return m_port >= 0 && m_http->listen_after_bind(); }

void WebPart::Stop() { m_http->stop(); }

}  // namespace orv_server
