#pragma once
// Realms (channels of the lobby server) and the users in them, with the text forms the
// server sends them in: the player record "w0,w1/w2/w3/w4,w5,w6,w7,w8/w9,w10" and the
// user info "<icon>:<record>:<escaped billboard>".
#include <array>
#include <memory>
#include <string>
#include <vector>

struct CPlayerRecord {
    // w0 rating (below 1: unranked), w1 wins, w2 losses, w3 draws, w4 abandoned, w5 duels
    // started, w6 win ratio in percent, w7 ranked duels, w8 position, w9 ranked players,
    // w10 flags (2 and 8 protect from muting).
    std::array<int, 11> w{};

    int Rating() const { return w[0]; }
    bool IsRanked() const { return w[0] >= 1; }
    // A missing or unreadable field reads as 0.
    void Parse(const std::string& text);
    std::string Format() const;
};

class CRealmUser {
public:
    CRealmUser() = default;
    explicit CRealmUser(std::string name) : name(std::move(name)) {}

    std::string GetName() const { return name; }
    // The escaped billboard only (what the login sends as its real name), or the whole
    // info text.
    std::string FormatInfo(bool billboardOnly) const;
    void ParseInfo(const std::string& text);

    std::string name;
    std::string info;  // the billboard
    CPlayerRecord record;
    int icon = -1;
};

class CRealmListener {
public:
    virtual ~CRealmListener() = default;
    virtual void OnUsersCleared() = 0;
    // Also when a listed user's entry changes.
    virtual void OnUserJoined(const CRealmUser& user) = 0;
    virtual void OnUserLeft(const std::string& nick) = 0;
};

class CRealm {
public:
    // A realm keeps at most this many users; more are dropped with a log line.
    static constexpr std::size_t kMaxUsers = 1000;

    // Reads the realm text "<description>~<second description>~<U|R>".
    CRealm(std::string name, const std::string& realmText, CRealmListener* listener);
    ~CRealm();
    CRealm(const CRealm&) = delete;
    CRealm& operator=(const CRealm&) = delete;

    // Adds the user, or replaces a listed one (reported as a change, not as leaving).
    void AddUser(const std::string& nick, const std::string& infoText);
    void RemoveUser(const std::string& nick);
    // The billboard of a listed user becomes `text`; nothing for an unknown nick.
    void UpdateUser(const std::string& nick, const std::string& text);
    void RemoveAllUsers();
    void SetJoined(bool joined);

    const CRealmUser* FindUser(const std::string& nick) const;
    const std::vector<std::unique_ptr<CRealmUser>>& Users() const { return m_users; }
    void SetListener(CRealmListener* listener) { m_listener = listener; }

    std::string name;
    std::string description;
    std::string secondDescription;
    bool joined = false;
    bool ranked = false;
    bool valid = false;

private:
    std::vector<std::unique_ptr<CRealmUser>>::iterator Find(const std::string& nick);

    std::vector<std::unique_ptr<CRealmUser>> m_users;
    CRealmListener* m_listener = nullptr;
};

// Nicks compared without regard to letter case.
bool SameNick(const std::string& a, const std::string& b);
// A whole decimal int (optionally negative); nothing for anything else or out of range.
bool ReadInt(const std::string& text, int& value);
// Splits at every `separator`; empty fields are fields.
std::vector<std::string> SplitFields(const std::string& text, char separator);
