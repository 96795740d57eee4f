#pragma once
// The web part: the server lists, a player's collection, the spell costs and the pages, as
// the programs ask for them:
//   GET /config/servers?...                               "www" and "lobby" lines
//   GET /config/<product>/coll?player=P&pass=D&key=K       "id:copies" lines
//   GET /config/<product>/costs?player=P&pass=D&key=K      "id:first:second:house" lines
//   GET /config/<product>/urls?<Page>[&login=P][&status1=N] the page's HTML
//   GET /                                                  an index of the pages
// Refusals of the text downloads are one "!" line with the reason, which the programs show.
#include <filesystem>
#include <string>
#include <string_view>

#include "server/event_loop.h"
#include "server/http_server.h"
#include "server/store.h"
#include "server/web_auth.h"

namespace orv_server {

struct WebSettings {
    std::string host;  // address the part listens on; also what it announces
    int lobbyPort = 8061;
    bool lobbyDown = false;
    std::filesystem::path pagesDir;  // the operator's own pages, beside the ones the server makes
    HttpLimits http;
    AuthLimits auth;
    std::filesystem::path helpDir;  // the installation's help texts
    LogSink log;                    // the server's log (standard error when none)
};

class WebPart {
public:
    // Serves on `loop`; the loop must not run again once the part is gone.
    WebPart(EventLoop& loop, Store& store, WebSettings settings);

    // Listens on settings.host and `port` (0: any free port). The port, or -1 with the
    // reason in `error`.
    int Listen(int port, std::string& error);

private:
    void Download(const HttpRequest& req, HttpServer::Reply reply, bool collection);

    Store& m_store;
    WebSettings m_settings;
    DigestGate m_gate;
    HttpServer m_http;
    int m_port = -1;
};

// The "pass" value of a download as a number; -1 (never a digest) when it is not a plain
// non-negative decimal number.
long long ParseDigest(std::string_view pass);
// Page names are 1..64 letters and digits.
bool IsValidPageName(std::string_view page);

}  // namespace orv_server
