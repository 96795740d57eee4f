#pragma once
// CUniverseConnection: the client side of the lobby server's realms. It logs in through its
// own socket, asks for the realm list, joins one realm at a time, keeps that realm's users
// from the server's replies, and hands channel lines and notices to its subclass.
#include <memory>
#include <string>
#include <vector>

#include "common/server_config.h"
#include "game/lobby/irc_sock.h"
#include "game/lobby/realm.h"

class CGameLine;
class CNoticeLine;
class CUniverseConnection;

// The connection's socket: lines it does not consume go to its connection.
class CUniverseSocket : public QM_IRCSock {
public:
    explicit CUniverseSocket(CUniverseConnection* owner) : m_owner(owner) {}
    void OnLine(const std::string& line) override;
    void Disown() { m_owner = nullptr; }

protected:
    void OnConnectionBroken(int statusBefore) override;

private:
    CUniverseConnection* m_owner;
};

class CUniverseConnection {
public:
    // A realm list keeps at most this many realms; more are dropped with a log line.
    static constexpr std::size_t kMaxRealms = 64;

    CUniverseConnection() = default;
    virtual ~CUniverseConnection();
    CUniverseConnection(const CUniverseConnection&) = delete;
    CUniverseConnection& operator=(const CUniverseConnection&) = delete;

    virtual QM_IRCSock* GetSocket() { return m_socket; }
    virtual void OnGameLine(const CGameLine& /*line*/) {}
    virtual bool SendPrivMsg(const std::string& /*keyword*/, const std::string& /*target*/,
                             const std::string& /*text*/) {
        return false;
    }
    virtual void OnNotice(const CNoticeLine& /*line*/) {}
    virtual void ClearRealms();
    virtual void OnListEntry(const std::string& params);
    virtual void OnRealmListEnd() {}
    virtual void OnWhoEnd() {}
    virtual CRealmListener* GetListener() { return nullptr; }
    virtual CRealmUser* GetLocalUser() = 0;
    virtual std::string GetPassword() = 0;
    virtual void JoinRealm(CRealm* realm);
    // The server or the network ended the logged-in connection, after the socket's own
    // question. Called from inside the socket's close handling: the socket may be let go.
    virtual void OnConnectionLost() {}

    // Tries the configured lobby servers in rounds of growing time-outs.
    bool Connect();
    // `result` becomes 1 when the connection was made but the login failed (or nothing
    // could be allocated): trying other servers is pointless then.
    bool ConnectTo(const CServerEntry& server, int timeoutSeconds, int& result);
    void OnLine(const std::string& line);
    bool IsCurrentRealm(const std::string& channel) const;
    void Close();

    // The realm of that name in the list, or none.
    CRealm* FindRealm(const std::string& name) const;
    CRealm* GetCurrentRealm() const { return m_currentRealm; }
    const std::vector<std::unique_ptr<CRealm>>& GetRealms() const { return m_realms; }

protected:
    // The one way lines leave (tests replace it).
    virtual bool SendLine(const std::string& line);
    // Whether there is a socket to talk through.
    virtual bool IsOnline() const { return m_socket != nullptr; }
    // The nick the socket logged in with (the local user's name before that).
    std::string LocalNick();

private:
    void DeleteSocket();

    CUniverseSocket* m_socket = nullptr;  // owned; deleted safely
    std::vector<std::unique_ptr<CRealm>> m_realms;
    CRealm* m_currentRealm = nullptr;
};
