#include "server/player_commands.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <ostream>

#include "common/login_rules.h"
#include "platform/sys/dirs.h"
#include "server/lobby_server.h"
#include "server/seed.h"
#include "server/store.h"

namespace orv_server {

namespace {

// One line from `in`, without its line end; echo is off while a terminal types it.
bool ReadSecretLine(std::istream& in, std::ostream& err, const std::string& prompt, std::string& line) {
    const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(in, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << "\n";
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ok || !line.empty();
}

// A password the game's login screen lets its player type; "" when the password keeps the
// rule, else the rule.
std::string NewPasswordProblem(std::string_view password) {
    // A blank has its own reason: the lobby's login would end the password there.
    if (password.find(' ') != std::string_view::npos) return LoginPasswordProblem(password);
    if (LoginRules::IsTypable(password)) return {};
    return "a password is 1 to " + std::to_string(LoginRules::kMaxLength) + " " + std::string(LoginRules::kAllowedText) +
           ", what the game's login screen lets a player type";
}

// The new password from standard input: asked twice at a terminal.
bool ReadNewPassword(std::istream& in, std::ostream& err, const std::string& name, std::string& password) {
    if (!ReadSecretLine(in, err, "Password for " + name + ": ", password)) {
        err << "orvalis-server: no password on standard input\n";
        return false;
    }
    // Only what a player can type: any other password could never log in from the game.
    if (const std::string why = NewPasswordProblem(password); !why.empty()) {
        err << "orvalis-server: " << why << "\n";
        return false;
    }
    if (&in == &std::cin && isatty(STDIN_FILENO)) {
        std::string again;
        const bool same = ReadSecretLine(in, err, "The same again: ", again) && again == password;
        sodium_memzero(again.data(), again.size());
        if (!same) {
            err << "orvalis-server: the passwords differ\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int RunPlayerCommand(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    auto fail = [&err](const std::string& text) {
        err << "orvalis-server: " << text << "\n";
        return 1;
    };
    const std::string& name = options.playerName;
    // A name the login refuses could never log in (one made before the rule can still be removed).
    if (options.playerCommand == PlayerCommand::Add || options.playerCommand == PlayerCommand::SetPassword)
        if (const std::string why = LoginNameProblem(name); !why.empty())
            return fail("no player can log in as " + name + ": " + why);
    std::string error;
    // The same store the server opens, seeded the same way, so a server started later finds
    // it as its own.
    if (!plat::ensurePrivateDirectory(options.dataDir)) return fail("cannot create " + options.dataDir.string());
    // The server and other commands hold the store only for short writes; a command waits
    // for them rather than fail (an operator's own query may hold it longer).
    constexpr int kCommandBusyWaitMs = 60000;
    auto store = Store::Open(options.dataDir / "orvalis-server.db", error, kCommandBusyWaitMs);
    if (!store) return fail(error);
    if (!store->IsSeeded()) {
        auto seed = LoadSeed(options.seedDir, error);
        if (!seed) return fail("seed data in " + options.seedDir.string() + ": " + error);
        if (!store->Seed(*seed, error)) return fail("seeding the store: " + error);
    }

    std::string password;
    bool ok = false;
    switch (options.playerCommand) {
        case PlayerCommand::None: return fail("no account command");
        case PlayerCommand::List:
            for (const std::string& player : store->PlayerNames()) out << player << "\n";
            return 0;
        case PlayerCommand::Remove:
            if (!store->RemovePlayer(name, error)) return fail(error + "; nothing was changed");
            out << "removed " << name << "\n";
            return 0;
        case PlayerCommand::Add: {
            auto starter = LoadStarterCollection(options.seedDir, error);
            if (!starter) return fail("seed data in " + options.seedDir.string() + ": " + error);
            if (!ReadNewPassword(in, err, name, password)) return 1;
            ok = store->AddPlayer(name, password, *starter, error);
            if (ok) out << "added " << name << " with " << starter->size() << " cards\n";
            break;
        }
        case PlayerCommand::SetPassword:
            if (!ReadNewPassword(in, err, name, password)) return 1;
            ok = store->SetPassword(name, password, error);
            if (ok) out << "changed the password of " << name << "\n";
            break;
    }
    sodium_memzero(password.data(), password.size());
    return ok ? 0 : fail(error + "; nothing was changed");
}

}  // namespace orv_server
