/*
 * Answers HTTP requests with plain-text configuration and card data and with HTML pages. The
 * constructor registers a handler for each path, and Listen then opens the port and keeps it for
 * the server list to announce. Downloads of a collection or the costs pass the name check and then
 * the gate, whose callback reads the store only on an Ok result. Pages and the server list need no
 * login.
 */
#include "server/web.h"

#include <algorithm>
#include <charconv>

#include "common/password_digest.h"
#include "common/server_config.h"
#include "common/spell_cost.h"
#include "platform/sys/files.h"
#include "server/site_pages.h"

namespace orv_server {

namespace {

constexpr const char* kText = "text/plain";
constexpr std::uint64_t kMaxPageBytes = 1u << 20;

// The status stays 200 even for a refusal, so a reader has to look at the first character: "!"
// here, "*" at the start of a download.
HttpResponse Refusal(const std::string& reason) { return {200, kText, "!" + reason + "\n"}; }

std::string Announced(const WebSettings& s, const HttpRequest& req, int port) {
    // A wildcard address names no host; announce the address the request came in on.
    std::string host = s.host;
    // The result is joined as host:port, so a local address with colons of its own is not taken
    // over: the port would no longer stand out.
    if ((host == "0.0.0.0" || host == "::" || host.empty()) && req.localAddr.find(':') == std::string::npos &&
        !req.localAddr.empty())
        host = req.localAddr;
    return host + ":" + std::to_string(port);
}

}  // namespace

// Gives -1 for anything but a whole, non-negative decimal number.
long long ParseDigest(std::string_view pass) {
    if (pass.empty() || pass[0] < '0' || pass[0] > '9') return -1;  // no sign, no blank
    long long digest = -1;
    auto [p, ec] = std::from_chars(pass.data(), pass.data() + pass.size(), digest);
    // Both checks are needed: "12x" parses as 12 but stops before the "x", and a number too large
    // for long long sets ec.
    return ec == std::errc() && p == pass.data() + pass.size() ? digest : -1;
}

// The name becomes part of a file name under pagesDir, so dots, slashes and backslashes must stay
// out.
bool IsValidPageName(std::string_view page) {
    if (page.empty() || page.size() > 64) return false;
    return std::all_of(page.begin(), page.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The parameter is already moved from when m_gate and m_http are built, so they read m_settings,
// which must be declared before both. The handlers capture this, so the object must outlive them.
WebPart::WebPart(EventLoop& loop, Store& store, WebSettings settings)
    : m_store(store), m_settings(std::move(settings)), m_gate(store, loop, m_settings.auth), m_http(loop, m_settings.http, m_settings.log) {
    m_http.Route("/config/servers", [this](const HttpRequest& req, HttpServer::Reply reply) {
        // "www" first: a reader that stops at "lobby down" has then seen the web server.
        std::string lines = "www " + Announced(m_settings, req, m_port) + "\n";
        if (m_settings.lobbyDown)
            lines += "lobby down\n";
        else
            lines += "lobby " + Announced(m_settings, req, m_settings.lobbyPort) + "\n";
        reply({200, kText, lines});
    });

    m_http.Route("/", [](const HttpRequest&, HttpServer::Reply reply) {
        reply({200, "text/html; charset=utf-8", SiteIndex()});
    });

    const std::string product = "/config/" + QM_Misc::GetProductName();
    m_http.Route(product + "/coll", [this](const HttpRequest& req, HttpServer::Reply reply) {
        Download(req, std::move(reply), true);
    });
    m_http.Route(product + "/costs", [this](const HttpRequest& req, HttpServer::Reply reply) {
        Download(req, std::move(reply), false);
    });

    m_http.Route(product + "/urls", [this](const HttpRequest& req, HttpServer::Reply reply) {
        // The page is the query's first element, a bare name: "urls?HelpContents&login=...".
        const std::string_view first = std::string_view(req.query).substr(0, req.query.find('&'));
        // Decoding comes before the name check, so an encoded slash ("%2F") is seen as a slash and
        // rejected.
        const auto page = PercentDecode(first);
        std::optional<std::string> html;
        if (page && IsValidPageName(*page)) {
            // A page from SitePage wins over a file of the same name in pagesDir.
            html = SitePage(*page, m_store, m_settings.helpDir);
            if (!html) html = plat::readFile(m_settings.pagesDir / (*page + ".htm"), kMaxPageBytes);
        }
        if (!html) return reply({404, "text/html", "<!DOCTYPE html>\n<html><body><h1>No such page</h1></body></html>\n"});
        reply({200, "text/html; charset=utf-8", std::move(*html)});
    });
}

void WebPart::Download(const HttpRequest& req, HttpServer::Reply reply, bool collection) {
    // The name is checked before any use.
    const std::string player = req.Param("player");
    if (!IsValidAccountName(player)) return reply(Refusal("Invalid player name."));
    const long long digest = ParseDigest(req.Param("pass"));
    // The callback holds copies of the name and the reply, not the request, so it does not depend
    // on how long the request lives.
    m_gate.Check(player, digest, req.remoteAddr, [this, player, collection, reply](AuthResult result) {
        switch (result) {
            case AuthResult::Refused: return reply(Refusal("Unknown player or wrong password."));
            case AuthResult::TooManyAttempts: return reply(Refusal("Too many failed attempts. Try again later."));
            case AuthResult::Busy: return reply(Refusal("The server is busy. Try again later."));
            case AuthResult::Ok: break;
        }
        if (!collection) {
            std::string text = "* Spell costs: card id:first amount:second amount:house\n";
            for (const CostRow& c : m_store.Costs()) text += FormatCostLine(c.id, c.first, c.second, c.house) + "\n";
            return reply({200, kText, text});
        }
        auto cards = m_store.Collection(player);
        // Reached when the account is removed between the gate's check and this read; the answer
        // is the same as for a failed login.
        if (!cards) return reply(Refusal("Unknown player or wrong password."));
        std::string text = "* Collection of " + player + "\n";
        // Three copies of card 12 become the line "12:3".
        for (auto [id, copies] : *cards) text += std::to_string(id) + ":" + std::to_string(copies) + "\n";
        reply({200, kText, text});
    });
}

// Keeps the port m_http returns, not the one asked for, since the server list announces m_port.
int WebPart::Listen(int port, std::string& error) {
    m_port = m_http.Listen(m_settings.host, port, error);
    return m_port;
}

}  // namespace orv_server
