#pragma once
// Command line of orvalis-server.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv_server {

// The operator's account commands: each works on the store and ends the program.
enum class PlayerCommand { None, Add, SetPassword, Remove, List };

struct Options {
    std::string host = "127.0.0.1";   // loopback unless told otherwise
    int port = 8060;                  // web part; 0 = any free port
    std::filesystem::path dataDir;    // the SQLite store lives here
    std::filesystem::path seedDir;    // seed data for a new store
    int lobbyPort = 8061;             // lobby listener, announced in the server list
    bool lobbyDown = false;           // announce the lobby as down for maintenance
    int gamePort = 8062;              // game listener
    std::filesystem::path keyPicture;  // the cipher's key picture
    int registerSeconds = 30;         // time allowed for a login
    int silentSeconds = 5;            // a new connection that sends nothing within this is closed
    long long logBytesPerMinute = 4 << 20;  // the log (every part's lines) is cut beyond this (0: no bound)
    int pingSeconds = 60;             // silence before a keep-alive PING
    int deadSeconds = 150;            // silence before a connection is closed
    int challengeSeconds = 45;        // an unanswered challenge times out after this
    int joinSeconds = 300;            // a duel's second seat must join within this of the first
    std::filesystem::path realmsFile;  // the lobby's realms; empty: the defaults
    int requestTimeoutMs = 10000;     // web: a whole request must arrive within this
    int idleTimeoutMs = 5000;         // web: an idle kept-alive connection is closed after this
    int headerTimeoutMs = 5000;       // web: a request's head must arrive within this
    std::filesystem::path helpDir;    // the installation's help texts, for the help pages
    PlayerCommand playerCommand = PlayerCommand::None;
    std::string playerName;           // of --add-player, --set-password, --remove-player
};

std::string Usage();

// Nothing (and a message in `error`) for a bad command line; `help` is set for --help.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error, bool& help);

}  // namespace orv_server
