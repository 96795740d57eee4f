#pragma once
// The game channel's dispatcher: a second login to the game server for the duel, the duel's
// channel joined there, every message an agent sends cut into channel lines for the other
// program, and the lines of each sender reassembled into messages for the local agents.
// Without a connection (training) Send delivers locally only.
#include <functional>
#include <string>

#include "common/game_lines.h"
#include "common/msg.h"
#include "game/lobby/irc_sock.h"

class QM_IRC_Dispatcher;

class CDispatcherSocket : public QM_IRCSock {
public:
    explicit CDispatcherSocket(QM_IRC_Dispatcher& owner) : m_owner(owner) {}
    void OnLine(const std::string& line) override;

protected:
    void OnConnectionBroken(int statusBefore) override;

private:
    QM_IRC_Dispatcher& m_owner;
};

class QM_IRC_Dispatcher : public CDispatcher {
public:
    static constexpr int kConnectTimeoutSeconds = 15;

    QM_IRC_Dispatcher();
    ~QM_IRC_Dispatcher() override;

    void ConnectDirect(const std::string& host, int port) override;
    void ListenDirect(const std::string& address, int port) override;
    bool Connect(const std::string& host, int port, const std::string& ownName, const std::string& password,
                 const std::string& channel, const std::string& realName) override;
    bool JoinChannel() override;
    void Close() override;
    std::string GetLocalAddress() override;
    bool IsConnected() override;
    // A message that cannot travel (a part too long for a line) throws DispatcherException.
    void Send(CMsg* msg, bool noLocalDispatch) override;

    // Every line the game socket does not consume.
    void OnLine(const std::string& line);
    // The lines of a connection with the given session key and own nick; OnLine's work.
    void HandleLine(const std::string& line, const std::string* sessionKey, const std::string& ownNick);
    QM_IRCSock* GetSocket() { return m_socket; }

    // Who may send what: the opponent the peer types, the service the server's types.
    void SetOpponent(std::string nick) { m_opponent = std::move(nick); }
    void SetServiceNick(std::string nick) { m_service = std::move(nick); }
    const std::string& GetChannel() const { return m_channel; }
    bool IsJoined() const { return m_joined; }

    // Told (once per connection) when a message of the duel cannot leave: the game socket
    // broke. The duel window returns to the lobby with the text.
    using LostHandler = std::function<void(const std::string& text)>;
    void SetLostHandler(LostHandler handler) { m_lost = std::move(handler); }
    // The server or the network ended the game connection: the duel is told at once. False
    // when no duel listens.
    bool OnConnectionBroken();

    // "#" and the name less its leading "#"s.
    static std::string ChannelName(const std::string& channel);
    std::size_t AssemblerCount() const { return m_assemblers.Count(); }

private:
    // Logs why, and tells the duel once per connection.
    void ReportLost(const char* why);

    CDispatcherSocket* m_socket = nullptr;
    bool m_joined = false;
    bool m_lostReported = false;
    std::string m_channel;
    std::string m_ownNick;
    std::string m_opponent;
    std::string m_service;
    CLineAssemblers m_assemblers;
    LostHandler m_lost;
};
