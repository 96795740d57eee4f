/*
 * Logs in to a line-based game server over TCP and cuts the received bytes into lines. Connect
 * opens the socket and has Register send a wrapped challenge; the first PING brings the session
 * key, which must match that challenge before the password goes out. ConnectStatus carries the
 * outcome: numeric replies and failures move it on from kRegistering, and a waiting Connect pumps
 * the event loop until it changes. Lines that ParseLine does not consume go to OnLine. Handlers
 * may close or let go the socket, so ReceiveDepth and DeletePending delay its deletion until the
 * outermost handler is done.
 */
#include "game/lobby/irc_sock.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/cipher.h"
#include "common/log.h"
#include "common/random.h"
#include "common/registry.h"
#include "common/server_line.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"

namespace {

using QM_Misc::Log;

// Kept in ErrorText after reply 403; the box shown then has a longer wording of its own.
constexpr const char* kTimeLimitText = "Error connecting: time limit expired.";

void ShowBox(const std::string& text) { plat::messageBox(nullptr, text); }

// Prints twice: the first snprintf only measures, the second fills a buffer with one byte more for
// the terminating zero, and the last resize drops that byte. "ab%d" with 7 measures 3, uses 4
// bytes and returns 3 characters. A formatting error gives a negative n and so an empty string.
std::string Format(const char* format, auto... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

// The wrap and the challenge draw from the program's own 15-bit generator.
const CipherRandom kLocalRandom = [] { return LocalRandom(); };

// Passwords the wrap carries: 1..26 printable ASCII characters.
bool IsSendablePassword(const std::string& password) {
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (not
    // below 0x7F). A password with accented UTF-8 letters is therefore turned down before anything
    // is sent.
    return !password.empty() && password.size() <= Cipher::kMaxWrapText &&
           std::all_of(password.begin(), password.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// clear alone sets the length to zero and leaves the old characters in the buffer, so they are
// overwritten first. Copies held elsewhere are not touched.
void Wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

// Reads the two leading numbers of the kernel release: "6.1.0-13" gives "Linux-6.1". If uname
// fails or the release does not begin with a number, both stay 0 and the text is "Linux-0.0".
std::string ClientSystemText() {
    utsname u{};
    int major = 0, minor = 0;
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
    return Format("%s-%d.%d", "Linux", major, minor);
}

// The low 32 bits of the file system id of the current directory, so the value depends on where
// the program runs. A failed query gives 0, and the login goes on with that.
unsigned ClientVolumeSerial() {
    struct statvfs s {};
    if (statvfs(".", &s) != 0) return 0;
    return static_cast<unsigned>(s.f_fsid & 0xFFFFFFFFu);
}

// One flag for all sockets of the process, so a second login in the same run does not show the
// text again.
bool& QM_IRCSock::MotdShown() {
    static bool shown = false;
    return shown;
}

QM_IRCSock::QM_IRCSock() = default;

// Inside a destructor the call reaches this class's Close, not an override, because the derived
// part is already gone. The password is wiped here since Close leaves it alone, and a login that
// never got as far as PASS still holds it.
QM_IRCSock::~QM_IRCSock() {
    Close();
    Wipe(Password);
    Wipe(SessionKey);
}

std::string QM_IRCSock::ErrorName(int errorCode) { return plat::socketErrorName(errorCode); }

// ":srv PING :abc" becomes ":srv PING <redacted>". The command is compared in upper case, so
// "ping" is covered too; a line without a command comes back whole.
std::string QM_IRCSock::Redacted(std::string_view line) {
    // The command is the first word, or the second after a prefix.
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string(line);
    if (line[start] == ':') {
        const std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) return std::string(line);
        start = line.find_first_not_of(' ', end);
        if (start == std::string_view::npos) return std::string(line);
    }
    std::size_t end = line.find_first_of(" \r\n", start);
    if (end == std::string_view::npos) end = line.size();
    std::string command(line.substr(start, end - start));
    std::transform(command.begin(), command.end(), command.begin(), [](unsigned char c) { return std::toupper(c); });
    if (command != "NICK" && command != "PASS" && command != "PONG" && command != "PING") return std::string(line);
    return std::string(line.substr(0, end)) + " <redacted>";
}

// Only logs when Connected is not what the caller expects. It changes nothing, and the caller goes
// on either way.
void QM_IRCSock::CheckConnection(const char* step, bool expected) const {
    if ((Connected != 0) == expected) return;
    Log(std::string(Connected ? "qm-socket is already connected, shouldn't be " : "qm-socket isn't connected, should be ") + step,
        1);
}

// With `wait` the login runs inside this call: the event loop is pumped so that onReceive can work
// through the server's answers. Without it, kConnectOk means no more than that NICK was sent, and
// the caller has to follow ConnectStatus. The keys and the password are checked before the socket
// is touched, so those failures leave no connection to close.
int QM_IRCSock::Connect(const std::string& nick, const std::string& user, const std::string& realName,
                        const std::string& password, const std::string& host, int port, bool wait,
                        int timeoutSeconds) {
    Log(Format("Connect to server %s:%d as %s [%s:%s] (%s, %d)", host.c_str(), port, nick.c_str(), user.c_str(),
               realName.c_str(), wait ? "wait" : "nowait", timeoutSeconds),
        5);
    // Without the prepared keys no server would understand the login.
    if (!Cipher::KeysPrepared()) {
        Log("Cannot log in: the cipher keys were not prepared", 1);
        ErrorText = kIncompatibleText;
        ConnectStatus = kFailed;
        ShowBox("Connection to server failed: " + ErrorText);
        return kConnectLoginFailed;
    }
    // The wrap carries at most 26 printable characters; anything else cannot be right.
    if (!IsSendablePassword(password)) {
        Log("Cannot log in: the password is empty, too long or holds characters a login cannot carry", 1);
        ErrorText = kIncorrectLoginText;
        ConnectStatus = kRefused;
        ShowBox(ErrorText);
        return kConnectLoginFailed;
    }
    CheckConnection("Connecting to server", false);
    // Leftover bytes of an earlier connection would be joined to the first line of this one.
    m_pending.clear();
    // Every failure before the connection stands is "unreachable", so other servers are tried.
    int result = kConnectUnreachable;
    // Close puts Created back to 0, so a closed object gets a fresh socket here and can be
    // connected again.
    if (!Created) {
        if (!create()) {
            Log("Couldn't create socket: WinSock error " + ErrorName(0), 1);
        } else {
            Created = 1;
        }
    }
    // The range is checked before the cast, which would turn 65537 into port 1.
    if (Created && port > 0 && port <= 65535 && connect(host, static_cast<std::uint16_t>(port))) Connected = 1;
    if (!Connected) {
        Log("Couldn't connect to server: WinSock error " + ErrorName(0), 1);
        OnSocketError(0, "Connecting to server", true);
        Close();
        return result;
    }
    CheckConnection("Connecting to server : physical connection established", true);
    const auto local = localAddress();
    const auto peer = peerAddress();
    if (local && peer)
        Log(Format("Socket connected from %s on port %d to %s on port %d", local->address.c_str(), local->port,
                   peer->address.c_str(), peer->port),
            6);
    else
        Log("Couldn't get socket connection info: got WinSock error " + ErrorName(0), 6);
    // With linger off, closing returns at once while the system still tries to deliver what is
    // queued, such as the QUIT of Close. The login can do without either option, so a failure is
    // reported without a box and the connection stays.
    if (!setLinger(false, 0)) OnSocketError(0, "Configuring socket linger ", false);
    if (!setKeepAlive(true)) OnSocketError(0, "Configuring socket keepalive ", false);

    Log("Connected to server: sending registration", 5);
    // Set before NICK goes out: reply 1 counts as success only in this state, and a status left by
    // an earlier connection would end the wait below at once.
    ConnectStatus = kRegistering;
    if (!Register(nick, user, realName, password)) {
        Close();
        return kConnectLoginFailed;
    }
    Log("waiting for results of full user registration", 5);
    if (!wait) return kConnectOk;

    // The time limit covers the whole wait. Each round passes on only what is left: with a limit
    // of 15 and 4 seconds gone, pumpUntil gets 11000 ms.
    const std::int64_t start = plat::nowMs() / 1000;
    while (ConnectStatus == kRegistering) {
        const std::int64_t waited = plat::nowMs() / 1000 - start;
        if (waited >= timeoutSeconds) {
            Log("Timed out while connecting to server", 1);
            ShowBox("Timed out while connecting to server");
            Close();
            return kConnectUnreachable;
        }
        const auto pumped = plat::pumpUntil([this] { return ConnectStatus != kRegistering; },
                                            static_cast<int>((timeoutSeconds - waited) * 1000));
        // The program is ending, so no box is shown; the caller gets the same result as for a
        // timeout.
        if (pumped == plat::PumpResult::Quit) {
            Close();
            return kConnectUnreachable;
        }
    }
    switch (ConnectStatus) {
    case kRegistered:
        return kConnectOk;
    case kRefused:
        ShowBox(ErrorText);
        Log(ErrorText, 4);
        Close();
        return kConnectLoginFailed;
    default: {
        const std::string text = "Connection to server failed: " + ErrorText;
        Log(text, 1);
        ShowBox(text);
        // Close sets kClosedByClient, so kFailed or kBroken is saved before it and put back after
        // it. When we closed the connection ourselves there is nothing left to close or restore.
        if (ConnectStatus != kClosedByClient) {
            const int status = ConnectStatus;
            Close();
            ConnectStatus = status;  // the reason stays readable
        }
        return kConnectLoginFailed;
    }
    }
}

// A user name of 5 and a host name of 12 characters give 5 + 12 + 68 = 85.
int QM_IRCSock::RelayAllowanceFor(const std::string& user, const std::string& hostName) {
    return static_cast<int>(user.size() + hostName.size()) + 68;
}

bool QM_IRCSock::Register(const std::string& nick, const std::string& user, const std::string& realName,
                          const std::string& password) {
    HostName = plat::localHostName(100);
    // Held in the clear only until HandleFirstPing has a session key to encipher it with; it is
    // wiped there after the attempt to send PASS.
    Password = password;
    Nick = nick;
    UserName = user;
    std::transform(UserName.begin(), UserName.end(), UserName.begin(), [](unsigned char c) { return std::tolower(c); });
    RealName = realName;
    // While this is 0 the next PING is taken as the one that carries the session key; once it is 1
    // a PING is a keep-alive.
    RegistrationSent = 0;
    Wipe(SessionKey);
    RelayAllowance = RelayAllowanceFor(user, HostName);
    // The plain challenge stays here for the comparison in HandleFirstPing, and only a wrapped
    // copy is sent. Each registration draws a new one, so the answer to an earlier login does not
    // fit.
    ClientChallenge = MakeRandomKey(kChallengeLength, kLocalRandom);
    std::string wrapped = ClientChallenge;
    ConfuseValue(wrapped, true, kLocalRandom);
    EncipherText({}, wrapped, 3);
    return SendLine("NICK " + Nick + " :" + wrapped);
}

void QM_IRCSock::ForgetPassword() { Wipe(Password); }

// Checks that the server could read the challenge, then finishes the login. The deciphered text is
// kept as the session key just as it came; the same text with the confusing step undone must equal
// ClientChallenge. A failure sets kFailed, which ends the wait in Connect.
void QM_IRCSock::HandleFirstPing(const std::string& line) {
    // Skips "PING" and the blank after it. The minimum matters for a bare "PING" of 4 characters,
    // where substr(5) would throw.
    std::string text = line.substr(std::min<std::size_t>(5, line.size()));
    if (!text.empty() && text.front() == ':') text.erase(0, 1);
    // The set is built with its length of 3, as a plain literal would end before the zero byte.
    // Without a match the position is npos, and the minimum then keeps the whole text.
    text.resize(std::min(text.size(), text.find_first_of(std::string("\r\n\0", 3))));
    Log("prepare buffer to process encrypted key", 7);
    Log("set up eKey:", 7);
    // A key longer than the storage the protocol allows is not one of ours.
    if (text.size() > kMaxSessionKey) {
        Log("****GLITCH: first PING longer than a session key; login ended", 2);
        ErrorText = kIncompatibleText;
        ConnectStatus = kFailed;
        return;
    }
    DecipherText({}, text, 1);
    SessionKey = text;
    Log("session key decrypted", 7);
    UnconfuseValue(text);
    if (text != ClientChallenge) {
        Wipe(SessionKey);
        ErrorText = kIncompatibleText;
        ConnectStatus = kFailed;
        return;
    }
    Log("matched challenge data", 7);
    // PONG, PASS and USER go out in this order. The first line that cannot be sent whole stops the
    // ones after it and sets kFailed.
    std::string pong = SessionKey;
    EncipherText({}, pong, 3);
    bool sent = SendLine("PONG :" + pong);
    if (sent) {
        // The wrapping changes its argument in place, so it works on a copy. Copy and original are
        // both wiped whether or not PASS was sent; another login needs the password passed in
        // again.
        std::string pass = Password;
        ConfuseValue(pass, true, kLocalRandom);
        EncipherText(SessionKey, pass, 0);
        sent = SendLine("PASS :" + pass);
        Wipe(pass);
        ForgetPassword();
    }
    if (sent) {
        // An empty name goes out as one blank, so the last parameter of USER has at least one
        // character.
        if (RealName.empty()) RealName = " ";
        sent = SendLine(Format("%s %s@%s %d(%s) %X :%s", "USER", UserName.c_str(), "hostname", kClientVersion,
                               ClientSystemText().c_str(), ClientVolumeSerial(), RealName.c_str()));
    }
    // Sending all three lines is not yet success: ConnectStatus stays kRegistering until a numeric
    // reply decides.
    if (sent) RegistrationSent = 1;
    else ConnectStatus = kFailed;
}

// PING is recognised only at the very start of the line, without a prefix. Other lines go to
// HandleNumeric, whose 0 makes onReceive hand them to OnLine.
int QM_IRCSock::ParseLine(const std::string& line) {
    Log("ParseLine: " + Redacted(line), 5);
    if (line.compare(0, 4, "PING") == 0) {
        if (!RegistrationSent) {
            HandleFirstPing(line);
        } else {
            // Keep-alive: the token back with one colon and no line end of its own.
            std::string token = line.substr(std::min<std::size_t>(5, line.size()));
            // "PING abc" and "PING :abc" are both answered with "PONG :abc".
            if (!token.empty() && token.front() == ':') token.erase(0, 1);
            token.resize(std::min(token.size(), token.find_first_of("\r\n")));
            SendLine("PONG :" + token);
        }
        return 1;
    }
    return HandleNumeric(line);
}

// Only a line with a server prefix can move the login, so the same number in a user's line has no
// effect. A word command such as PRIVMSG turns into id 0 in atoi, falls to the default and ends up
// in OnLine.
int QM_IRCSock::HandleNumeric(const std::string& line) {
    const CServerLine server(line);
    if (server.GetPrefix().kind != CLinePrefix::kServer) return 0;
    const int id = std::atoi(server.GetCommand().c_str());
    Log(Format("Parsing server msg, id %d, status %d, registration %s sent", id, ConnectStatus,
               RegistrationSent ? "already" : "not yet"),
        6);
    std::string params = server.GetParams().GetText();
    switch (id) {
    case 1:
        // A welcome counts only while the login is waiting; if another reply has already failed
        // it, that status stays.
        if (ConnectStatus == kRegistering) ConnectStatus = kRegistered;
        else Log(Format("Got RPL_WELCOME with status %d, must have timed out or something", ConnectStatus), 3);
        return 1;
    case 372:
        if (QM_Misc::GetProfileInt("", "HideMessageOfDay", 0) == 0 && !MotdShown()) {
            // Set before the box opens, since the box runs its own event loop and the next 372
            // line may arrive in it. As a result one line of the message is shown per run, less
            // its first two characters.
            MotdShown() = true;
            ShowBox(params.size() > 2 ? params.substr(2) : std::string());
        }
        return 1;
    case 403:
        ErrorText = kTimeLimitText;
        Close();
        // After Close, which leaves 4: the connection broke, it was not closed by us.
        ConnectStatus = kBroken;
        ShowBox("Error connecting: time limit expired. Please exit and try again.");
        return 1;
    case 405:
    case 471:
        // Not getting into an area does not end the connection, so ConnectStatus is left alone.
        ShowBox("Error connecting to area.");
        return 1;
    case 432:
        ErrorText = Format("%s is an invalid user name", server.GetTarget().c_str());
        ConnectStatus = kFailed;
        return 1;
    case 433:
        ErrorText = Format(
            "User name %s is already in use.\n\nEither someone else is using this account, or, if you just "
            "experienced a crash, the server may not have noticed that you are gone; please wait a few minutes and "
            "try again, or reboot.",
            server.GetParams().GetToken(0).c_str());
        ConnectStatus = kFailed;
        return 1;
    case 461:
        Log("Protocol error: too few parameters to USER (currently unenforced)", 2);
        return 1;
    case 464:
    case 468:
        // Connect shows the text of kRefused as it stands; with kFailed it would put "Connection
        // to server failed: " in front.
        ErrorText = kIncorrectLoginText;
        ConnectStatus = kRefused;
        return 1;
    case 900: {
        const std::string text = !params.empty() && params.front() == ':' ? params.substr(1) : params;
        // A login waiting for its answer says the server's words once, as the reason it
        // failed; a box here would also let the closing connection ask its own question.
        if (ConnectStatus == kRegistering) ErrorText = text;
        else ShowBox(text);
        ConnectStatus = kFailed;
        return 1;
    }
    default:
        return 0;
    }
}

// Reads one chunk at most and appends it to m_pending, because TCP keeps no line borders: a line
// may be spread over several calls, and a chunk may hold several lines.
void QM_IRCSock::onReceive(int errorCode) {
    Log(Format("qm_sock: OnReceive(%d)", errorCode), 6);
    if (!isCreated()) {
        Log("OnReceive called with invalid socket", 1);
        return;
    }
    if (errorCode != 0) {
        Log("OnReceive got WinSock error " + ErrorName(errorCode), 1);
        OnSocketError(errorCode, "OnReceive", true);
    }
    char buffer[kReceiveChunk];
    const long n = receive(buffer, sizeof buffer);
    if (n < 0) {
        // WouldBlock only means that there is nothing to read yet, so it is passed over without a
        // box.
        if (plat::lastSocketError() != plat::sockerr::WouldBlock) OnSocketError(0, "Receiving", true);
        return;
    }
    // The bytes may hold the session key: only their count goes to the log.
    Log(Format("QM_IRCSock Received %ld bytes", n), 6);
    m_pending.append(buffer, static_cast<std::size_t>(n));

    // From here on a handler may call SafeDelete, or open a box whose loop enters onReceive again.
    // The count keeps the object until the outermost call is done.
    ++ReceiveDepth;
    std::size_t nl;
    // "A\nB\nC" yields the lines "A\n" and "B\n"; "C" waits for its end. The search starts afresh
    // each round because a handler may have changed the buffer.
    while (!DeletePending && (nl = m_pending.find('\n')) != std::string::npos) {
        const std::string line = m_pending.substr(0, nl + 1);
        // Taken out before the line is handled: a nested onReceive would otherwise handle the same
        // line again.
        m_pending.erase(0, nl + 1);
        if (!ParseLine(line)) OnLine(line);
        if (!Connected) m_pending.clear();  // a handler closed the connection: the rest is not ours
    }
    // The loop has used up the whole lines, so what is left is one unfinished line. Without this
    // limit it would grow for as long as no line end came.
    if (!DeletePending && m_pending.size() > kMaxPendingText) {
        Log(Format("****GLITCH: server sent more than %d bytes without a line end; connection closed",
                   static_cast<int>(kMaxPendingText)),
            2);
        ErrorText = "Lost the connection to the server!";
        Close();
        ConnectStatus = kBroken;
    }
    --ReceiveDepth;
    // Must stay the last statement, as no member may be used once the object is deleted.
    if (ReceiveDepth == 0 && DeletePending) delete this;
}

void QM_IRCSock::onClose(int errorCode) {
    // Read first, because Close below overwrites it with kClosedByClient.
    const int status = ConnectStatus;
    Log(Format("qm-socket closing with error %s(%d), status %d", ErrorName(errorCode).c_str(), errorCode, status),
        errorCode != 0 ? 1 : 6);
    // Whoever is told may let this socket go (SafeDelete): it goes once this call is over.
    ++ReceiveDepth;
    if (isCreated()) {
        // Cleared before Close so that no QUIT is sent on a connection that has already ended.
        Connected = 0;
        Close();
    }
    // A login that already failed with its reason keeps it; so do a refused login and our
    // own close.
    if (status == kClosedByClient || status == kRefused || status == kFailed) {
        ConnectStatus = status;
    } else {
        ConnectStatus = kBroken;
        Connected = 0;
        OnConnectionBroken(status);
    }
    --ReceiveDepth;
    if (ReceiveDepth == 0 && DeletePending) delete this;
}

void QM_IRCSock::OnConnectionBroken(int /*statusBefore*/) {
    if (plat::messageBox(nullptr, "Connection to server broken. Would you like to record further error information?",
                         {}, plat::mb::YesNo) == plat::id::Yes)
        QM_Misc::WriteTraceLog();
}

// The text comes by value so that the line end can be added to it. Without a connection the player
// sees a box, and that box may run handlers before the call returns.
bool QM_IRCSock::SendLine(std::string text) {
    if (!Connected) {
        Log("Trying to send line to server: connection is gone", 1);
        ShowBox("Lost the connection to the server!");
        return false;
    }
    CheckConnection("Sending ", true);
    // The empty test must come first, since back() on an empty string is undefined. Empty text
    // goes out as a bare line end.
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    const long sent = send(text);
    if (sent < 0) {
        OnSocketError(0, "Sending", true);
        return false;
    }
    Log(Format("SendLine sent %ld chars of: ", sent) + Redacted(text), 5);
    return static_cast<std::size_t>(sent) == text.size();
}

// "duel" and "#duel" both give "JOIN #duel". One leading "#" is taken off at most, so "##duel"
// keeps both of its own.
bool QM_IRCSock::JoinChannel(const std::string& name) {
    return SendLine("JOIN #" + (name.empty() || name.front() != '#' ? name : name.substr(1)));
}

// The result speaks for the line to the target only; whether the copy to our own nick left is not
// reported.
bool QM_IRCSock::SendChannelLine(const std::string& tag, const std::string& target, const std::string& text,
                                 bool encipher, bool copyToSelf) {
    const std::string* key = encipher ? &SessionKey : nullptr;
    const bool sent = SendLine(BuildGameLine(target, tag, text, key));
    if (copyToSelf) SendLine(BuildGameLine(Nick, tag, text, key));
    return sent;
}

// Can be called again on a closed socket: QUIT goes out only while both the flag and the socket
// say the connection stands. It uses send directly, as SendLine could open a box. A caller that
// wants another final status has to set it afterwards.
void QM_IRCSock::Close() {
    if (Connected && isConnected()) send("QUIT\n");
    Log("Closing qm-socket manually", 6);
    Connected = 0;
    ConnectStatus = kClosedByClient;
    m_pending.clear();
    Wipe(SessionKey);  // a session key is good for one connection only
    close();
    Created = 0;
}

// The object must have been made with new, and the caller has to drop its pointer, since the
// object may be gone on return.
void QM_IRCSock::SafeDelete() {
    if (ReceiveDepth > 0) DeletePending = 1;
    else delete this;
}

// Only reports; the connection and ConnectStatus stay as they are. For the codes listed below the
// box gets the plain sentence alone, while the log gets the raw error name and number as well.
void QM_IRCSock::OnSocketError(int errorCode, const std::string& /*context*/, bool show) {
    const int code = errorCode != 0 ? errorCode : plat::lastSocketError();
    std::string text = Format("Socket error: %s(%d)  ", ErrorName(code).c_str(), code);
    const char* prefix = nullptr;
    switch (code) {
    case plat::sockerr::TimedOut: prefix = "Error: connection to server timed out ("; break;
    case plat::sockerr::ConnRefused: prefix = "Couldn't connect to server: connection refused ("; break;
    case plat::sockerr::NameTooLong: prefix = "Error connecting to server: hostname too long ("; break;
    case plat::sockerr::HostDown: prefix = "Error connecting to server: host down ("; break;
    case plat::sockerr::HostUnreach: prefix = "Error connecting to server: host unreachable ("; break;
    default: break;
    }
    std::string box = text;
    if (prefix) {
        box = std::string(prefix) + ErrorName(code) + ")";
        text += box;
    }
    Log(text, 1);
    if (show) ShowBox(box);
}
