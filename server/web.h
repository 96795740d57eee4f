#pragma once
// The web part: the server lists, a player's collection, the spell costs and the pages, as
// the programs ask for them:
//   GET /config/servers?...                               "www" and "lobby" lines
//   GET /config/<product>/coll?player=P&pass=D&key=K       "id:copies" lines
//   GET /config/<product>/costs?player=P&pass=D&key=K      "id:first:second:house" lines
//   GET /config/<product>/urls?<Page>[&login=P][&status1=N] the page's HTML
// Refusals of the text downloads are one "!" line with the reason, which the programs show.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/store.h"

namespace httplib {
class Server;
}

namespace orv_server {

struct WebSettings {
    std::string host;  // address the part listens on; also what it announces
    int lobbyPort = 8061;
    bool lobbyDown = false;
    std::filesystem::path pagesDir;
};

class WebPart {
public:
    WebPart(Store& store, WebSettings settings);
    ~WebPart();

    // Binds to settings.host and `port` (0: any free port). The port bound, or -1.
    int Bind(int port);
    // Serves until Stop(); false when serving could not start.
    bool Run();
    // Safe from any thread.
    void Stop();

private:
    Store& m_store;
    WebSettings m_settings;
    std::unique_ptr<httplib::Server> m_http;
    int m_port = -1;
};

// Decodes %XX escapes; "+" stays "+". Nothing for a broken escape or a NUL character.
std::optional<std::string> PercentDecode(std::string_view text);
// Page names are 1..64 letters and digits.
bool IsValidPageName(std::string_view page);

}  // namespace orv_server
