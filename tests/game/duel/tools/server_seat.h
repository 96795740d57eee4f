#pragma once
// duel_seat's way to a duel through the real server: the lobby login, the challenge (seat 1
// challenges, seat 2 accepts), PLAY, then the game server's channel with the set-up handshake
// of the chat agent, which hands the agreed seed to `start`.
#include <functional>
#include <memory>
#include <string>

class CDispatcher;

struct ServerSeatOptions {
    std::string host;
    int port = 0;
    std::string name;
    std::string password;
    std::string opponent;
    int seat = 1;
    int house = 1;
};

class CServerSeat {
public:
    // `start` builds the duel from the seed on the dispatcher; false when it could not.
    using Start = std::function<bool(int seed, CDispatcher& dispatcher)>;
    using Out = std::function<void(const std::string& line)>;

    CServerSeat(ServerSeatOptions options, Start start, Out out);
    ~CServerSeat();
    CServerSeat(const CServerSeat&) = delete;
    CServerSeat& operator=(const CServerSeat&) = delete;

    // Logs into the lobby; false with `error` when that failed.
    bool Begin(std::string& error);
    // Handles the sockets' lines and the lobby's next step for up to `ms` milliseconds.
    void Step(int ms);

private:
    struct Impl;
    struct Host;
    std::unique_ptr<Impl> m;
};
