// Lines the lobby server sends to a lobby connection (realm lists, user lists, keywords,
// notices): any bytes, line by line, must be taken or dropped without a crash, and the
// realm and user lists stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/lobby/lobby_connection.h"

namespace {

class SilentView : public CLobbyView {
public:
    void Redraw() override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    void OnChallengeReceived() override {}
    void CloseChallengeQuestion() override {}
    void SetWaitCursor(bool) override {}
    void SetLaunchTimer(int) override {}
    void KillLaunchTimer() override {}
    void PlayBell() override {}
    void BringToTop() override {}
    void CloseMainWindow() override {}
    void SwitchToScreen(int) override {}
    void Post(std::function<void()> task) override { task(); }
    bool IsWhisperMode() const override { return false; }
    std::string GetSelectedUser() const override { return {}; }
    bool IsMuted(const std::string&) const override { return false; }
    void ShowRealms(const std::vector<RealmEntry>&, int) override {}
    void ClearUsers() override {}
    void AddUser(const CRealmUser&) override {}
    void RemoveUser(const std::string&) override {}
    void AddChat(const std::string&, const std::string&, bool, int) override {}
    CRealmUser* GetLocalUser() override { return &local; }
    std::string GetPassword() override { return "secret"; }
    bool SetupNetworkGame(const std::string&, int, const std::string&, int, const std::string&, int) override {
        return false;
    }
    bool StartNetworkGame() override { return false; }
    CRealmUser local{"alice"};
};

class OfflineConnection : public CLobbyConnection {
public:
    using CLobbyConnection::CLobbyConnection;

protected:
    bool SendLine(const std::string&) override { return true; }
    bool IsOnline() const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SilentView view;
    OfflineConnection conn(&view);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        conn.OnLine(text.substr(start, end - start + 1));
        // The first realm listed is joined, so user lines have somewhere to go.
        if (!conn.GetCurrentRealm() && !conn.GetRealms().empty()) conn.JoinRealmNamed(conn.GetRealms()[0]->name);
        start = end + 1;
    }
    if (conn.GetRealms().size() > CUniverseConnection::kMaxRealms) std::abort();
    if (const CRealm* realm = conn.GetCurrentRealm(); realm && realm->Users().size() > CRealm::kMaxUsers) std::abort();
    CRealmUser user;
    user.ParseInfo(text);
    return 0;
}
