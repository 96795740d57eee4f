#pragma once
// QM_IRCSock: the client end of the lobby and game servers' line protocol. It connects and
// logs in (NICK with a client challenge, the server's PING with the session key, then
// PONG, PASS and USER), cuts the byte stream into lines, answers PING and the login's
// numeric replies itself and hands every other line to OnLine.
//
// Nothing of NICK, PASS, PONG or PING is ever written to the log: those lines are logged
// with their parameters left out.
#include <string>
#include <string_view>

#include "platform/net/socket.h"

class QM_IRCSock : public plat::Socket {
public:
    // ConnectStatus values.
    static constexpr int kRegistered = 0;
    static constexpr int kRegistering = 1;
    static constexpr int kFailed = 2;
    static constexpr int kRefused = 3;
    static constexpr int kClosedByClient = 4;
    static constexpr int kBroken = 5;

    // Connect results.
    static constexpr int kConnectOk = 0;
    static constexpr int kConnectLoginFailed = 1;
    static constexpr int kConnectUnreachable = 2;

    static constexpr int kClientVersion = 1020;
    static constexpr std::size_t kReceiveChunk = 2048;
    // The session key the first PING may carry.
    static constexpr std::size_t kMaxSessionKey = 98;
    // Received text without a line end beyond this closes the connection.
    static constexpr std::size_t kMaxPendingText = 4096;
    static constexpr int kChallengeLength = 11;

    static constexpr const char* kIncompatibleText =
        "Your client is incompatible with this server. Please download an updated version.";
    static constexpr const char* kIncorrectLoginText =
        "Incorrect login. Did you misspell your user name or password? Please try again. Note: passwords are "
        "case-sensitive.";

    QM_IRCSock();
    ~QM_IRCSock() override;

    // 0 connected (and registered when `wait`), 1 the login failed after the connection
    // was made, 2 the server could not be reached or the wait timed out.
    int Connect(const std::string& nick, const std::string& user, const std::string& realName,
                const std::string& password, const std::string& host, int port, bool wait, int timeoutSeconds);
    // Sends NICK with a fresh client challenge; false when the line could not be sent.
    virtual bool Register(const std::string& nick, const std::string& user, const std::string& realName,
                          const std::string& password);
    // One whole line as received (with its "\n"): 1 consumed, 0 for OnLine.
    int ParseLine(const std::string& line);
    // Lines the socket does not consume.
    virtual void OnLine(const std::string& /*line*/) {}
    // Sends the text with one "\n" at its end; false when not all of it could be sent.
    bool SendLine(std::string text);
    bool JoinChannel(const std::string& name);
    bool SendChannelLine(const std::string& tag, const std::string& target, const std::string& text, bool encipher,
                         bool copyToSelf);
    // Says QUIT when connected, and closes; ConnectStatus 4.
    virtual void Close();
    // Deletes the object now, or after the running OnReceive or onClose when called from
    // inside it.
    void SafeDelete();
    std::string GetErrorText() const { return ErrorText; }
    virtual void OnSocketError(int errorCode, const std::string& context, bool show);
    // The classic symbolic name of a socket error code (0: the thread's last error).
    static std::string ErrorName(int errorCode);

    // The line with the parameters of NICK, PASS, PONG and PING left out, for the log.
    static std::string Redacted(std::string_view line);

    int ConnectStatus = kRegistering;

    // What the server adds to a line it relays (the sender's prefix and more).
    static int RelayAllowanceFor(const std::string& user, const std::string& hostName);
    // Read by the game channel's line budget.
    int GetRelayAllowance() const { return RelayAllowance; }
    const std::string& GetNick() const { return Nick; }
    const std::string& GetSessionKey() const { return SessionKey; }
    bool IsConnected() const { return Connected != 0; }

    // Whether the message of the day was shown in this run (tests put it back).
    static bool& MotdShown();

protected:
    void onReceive(int errorCode) override;
    void onClose(int errorCode) override;
    // The server or the network ended the connection (ConnectStatus was `statusBefore`, now
    // kBroken); the default asks the player in the system's box. The socket may be let go
    // from here: SafeDelete waits until the close has been handled.
    virtual void OnConnectionBroken(int statusBefore);

    std::string Nick;
    std::string Password;
    std::string UserName;
    std::string HostName;
    std::string RealName;
    int RegistrationSent = 0;
    int RelayAllowance = 0;
    std::string ClientChallenge;
    std::string SessionKey;
    int Connected = 0;
    int Created = 0;
    int ReceiveDepth = 0;
    int DeletePending = 0;
    std::string ErrorText;

private:
    void CheckConnection(const char* step, bool expected) const;
    void HandleFirstPing(const std::string& line);
    int HandleNumeric(const std::string& line);
    void ForgetPassword();

    // Received bytes not yet cut into lines (this socket's own).
    std::string m_pending;
};

// The system text and volume serial that USER carries ("Linux-6.1", the file system id).
std::string ClientSystemText();
unsigned ClientVolumeSerial();
