/*
 * Turns the command line into an Options value in one pass from left to right, stopping at the
 * first argument it cannot accept. Numbers go through std::from_chars and must use up their whole
 * text, and a field is written only once its number has passed. An option given twice keeps its
 * last value, except that a second account command is refused. Paths still empty after the pass
 * get their defaults at the end, so a given folder is never replaced.
 */
#include "server/options.h"

#include <charconv>

#include "common/cipher.h"
#include "platform/sys/dirs.h"
#include "platform/sys/paths.h"
#include "server/store.h"

namespace orv_server {

// The defaults quoted here are plain text, not taken from Options: a default changed there must be
// changed here too.
std::string Usage() {
    return "usage: orvalis-server [options]\n"
           "  --host ADDR        address to listen on (default 127.0.0.1)\n"
           "  --port N           web port, 0 for any free port (default 8060)\n"
           "  --data DIR         folder of the server's store (default: per-user data folder)\n"
           "  --seed DIR         seed data for a new store (default: <data root>/server)\n"
           "  --lobby-port N     lobby port announced in the server list (default 8061)\n"
           "  --lobby-down       announce the lobby as down for maintenance\n"
           "  --game-port N      game port, 0 for any free port (default 8062)\n"
           "  --key-picture FILE the cipher's key picture (default: from the data root)\n"
           "  --register-seconds N  time allowed for a login (default 30)\n"
           "  --silent-seconds N a new connection that sends nothing within this is closed (default 5)\n"
           "  --log-bytes-per-minute N  the log (web, lobby and game lines) drops lines beyond this\n"
           "                     (default 4194304; 0: no bound)\n"
           "  --ping-seconds N   silence before a keep-alive PING (default 60)\n"
           "  --dead-seconds N   silence before a connection is closed (default 150)\n"
           "  --challenge-seconds N  an unanswered challenge times out after this (default 45)\n"
           "  --join-seconds N   a duel whose seats have not both joined this long after PLAY is aborted (default 300)\n"
           "  --realms FILE      the lobby's realms, one a line: #name~description~second~U|R\n"
           "  --request-timeout MS  a web request must arrive whole within this (default 10000)\n"
           "  --idle-timeout MS     an idle web connection is closed after this (default 5000)\n"
           "  --header-timeout MS   a web request's head must arrive within this (default 5000)\n"
           "  --help-dir DIR     the installation's help texts (default: <data root>/Help)\n"
           "Accounts (on the store in --data; safe while a server runs on it):\n"
           "  --add-player NAME     add a player with the starting collection; the password is\n"
           "                        read from standard input (one line), never from the command line\n"
           "  --set-password NAME   change a player's password, read from standard input\n"
           "  --remove-player NAME  remove a player, its collection and its record; a running\n"
           "                        server closes the player and records its duel as abandoned\n"
           "  --list-players        list the players\n"
           "The ports actually used are printed as \"orvalis-server: <part> on <host> port <n>\"\n"
           "for the lobby, game and web parts.\n";
}

namespace {

// Leaves `port` untouched unless the whole text is a number in range, 0 included, which asks for
// any free port.
bool ParsePort(const std::string& text, int& port) {
    int v = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops quietly at the first character that is no digit, so the end pointer is
    // compared as well: "8060x" yields 8060 but leaves the x and is refused. Empty text, or a
    // number too large for an int, is caught by `ec`, and 70000 by the range.
    if (ec != std::errc() || p != text.data() + text.size() || v < 0 || v > 65535) return false;
    port = v;
    return true;
}

// 1 .. one day.
bool ParseSeconds(const std::string& text, int& seconds) {
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Zero is refused here, unlike for a port: "0" fails, "1" and "86400" pass, "86401" fails.
    if (ec != std::errc() || p != text.data() + text.size() || v < 1 || v > 86400) return false;
    seconds = v;
    return true;
}

}  // namespace

// An empty result has two meanings: with `help` set it is a request for the usage text and `error`
// is left as it was, otherwise `error` holds the reason. The caller must therefore look at `help`
// first. A bad argument before --help ends the parse before the help is seen.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error, bool& help) {
    Options o;
    help = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the value of the current option. `a` refers to the option itself and stays on it
        // when `i` moves on, so the messages below still name the option and not its value.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Moving `i` here keeps the loop from reading the value as an option of its own. The
            // next argument is taken as it stands, even if it begins with a dash.
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        } else if (a == "--host") {
            if (!value(o.host)) return std::nullopt;
        } else if (a == "--port" || a == "--lobby-port" || a == "--game-port") {
            if (!value(v)) return std::nullopt;
            // The chain picks the field by reference, so ParsePort writes straight into the right
            // one of the three.
            if (!ParsePort(v, a == "--port" ? o.port : a == "--lobby-port" ? o.lobbyPort : o.gamePort)) {
                error = "bad port for " + a + ": " + v;
                return std::nullopt;
            }
        } else if (a == "--data") {
            if (!value(v)) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            o.seedDir = v;
        } else if (a == "--realms") {
            if (!value(v)) return std::nullopt;
            o.realmsFile = v;
        } else if (a == "--key-picture") {
            if (!value(v)) return std::nullopt;
            o.keyPicture = v;
        } else if (a == "--log-bytes-per-minute") {
            if (!value(v)) return std::nullopt;
            long long bytes = -1;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), bytes);
            // Zero is let through, as it stands for no bound. The start value of -1 is below the
            // range, so it could not pass for a given number.
            if (ec != std::errc() || p != v.data() + v.size() || bytes < 0) {
                error = "bad number of bytes for " + a + ": " + v;
                return std::nullopt;
            }
            o.logBytesPerMinute = bytes;
        } else if (a == "--register-seconds" || a == "--ping-seconds" || a == "--dead-seconds" ||
                   a == "--challenge-seconds" || a == "--join-seconds" || a == "--silent-seconds") {
            if (!value(v)) return std::nullopt;
            // --challenge-seconds is the case left over at the end. An option added to the
            // condition above needs its own line here, or its value would land in
            // challengeSeconds.
            int& target = a == "--register-seconds" ? o.registerSeconds
                          : a == "--silent-seconds" ? o.silentSeconds
                          : a == "--ping-seconds"   ? o.pingSeconds
                          : a == "--dead-seconds"   ? o.deadSeconds
                          : a == "--join-seconds"   ? o.joinSeconds
                                                    : o.challengeSeconds;
            if (!ParseSeconds(v, target)) {
                error = "bad number of seconds for " + a + ": " + v;
                return std::nullopt;
            }
        } else if (a == "--add-player" || a == "--set-password" || a == "--remove-player" || a == "--list-players") {
            // Options holds a single command and a single name, so a second command would
            // overwrite the first.
            if (o.playerCommand != PlayerCommand::None) {
                error = "one account command at a time";
                return std::nullopt;
            }
            o.playerCommand = a == "--add-player"     ? PlayerCommand::Add
                              : a == "--set-password" ? PlayerCommand::SetPassword
                              : a == "--remove-player" ? PlayerCommand::Remove
                                                       : PlayerCommand::List;
            // Listing takes no name; the other three need one, and it is checked here before any
            // store is opened.
            if (o.playerCommand != PlayerCommand::List) {
                if (!value(o.playerName)) return std::nullopt;
                if (!IsValidAccountName(o.playerName)) {
                    error = "bad player name for " + a + " (1-16 letters, digits, _ or -)";
                    return std::nullopt;
                }
            }
        } else if (a == "--password" || a == "--pass" || a.rfind("--password=", 0) == 0 ||
                   (o.playerCommand != PlayerCommand::None && !a.empty() && a[0] != '-')) {
            // A password on the command line is seen by every local user and kept in shell histories.
            error = "a password is never taken from the command line: give it on standard input";
            // A stray word after an account command ends here too: in `--add-player ann apple`,
            // ann is consumed as the name and apple stops the parse. The message does not repeat
            // the word, which may be a real password.
            return std::nullopt;
        } else if (a == "--help-dir") {
            if (!value(v)) return std::nullopt;
            o.helpDir = v;
        } else if (a == "--request-timeout" || a == "--idle-timeout" || a == "--header-timeout") {
            if (!value(v)) return std::nullopt;
            int ms = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
            // At least one millisecond; the upper end is whatever an int holds, since from_chars
            // reports a larger number through `ec`.
            if (ec != std::errc() || p != v.data() + v.size() || ms < 1) {
                error = "bad time for " + a + ": " + v;
                return std::nullopt;
            }
            (a == "--request-timeout" ? o.requestTimeoutMs
             : a == "--idle-timeout"  ? o.idleTimeoutMs
                                      : o.headerTimeoutMs) = ms;
        } else if (a == "--lobby-down") {
            o.lobbyDown = true;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Filled in after the loop, so the platform's folders are asked for only when an option was
    // not given or was given as empty text. realmsFile is left out on purpose of this step: empty
    // is a meaning of its own there, the built-in realms.
    if (o.dataDir.empty()) o.dataDir = plat::userDataDir() / "server";
    if (o.seedDir.empty()) o.seedDir = plat::dataRoot() / "server";
    if (o.helpDir.empty()) o.helpDir = plat::resolvePath(plat::dataRoot(), "Help");
    if (o.keyPicture.empty()) o.keyPicture = Cipher::KeyPictureFile(plat::dataRoot());
    return o;
}

}  // namespace orv_server
