#pragma once
// What the lobby screen's panel and user list show, kept apart from drawing so the painter
// only copies texts and flags out of it.
#include <array>
#include <string>
#include <vector>

#include "game/lobby/realm.h"

// Titles by index 0..9.
const char* TitleText(int index);
// The title index of a record, from its rating and its position among the ranked players.
int TitleIndex(const CPlayerRecord& record);
// "st of %d" (and "nd", "rd", "th") filled with the number of ranked players.
std::string OrdinalText(int position, int players);
// "%d%s" of the position and its ordinal text, or "Unranked".
std::string RankingText(const CPlayerRecord& record);

// The picture index of an icon value; a value not in the table gives |value mod 4|.
int IconIndex(int iconValue);
// The chat colour for a sender's icon index (-1 without one).
int ChatColourIndex(int iconIndex);
struct ChatRgb {
    int r, g, b;
};
ChatRgb ChatColour(int iconIndex);

// The users of the joined realm, newest first. The selection is kept by nick, so a
// refresh of the list (every JOIN and WHO replaces the entries) keeps the same user.
class CUserList {
public:
    struct Item {
        CRealmUser user;
        std::string displayName;  // in parentheses when muted
        int iconIndex = 0;
    };

    void AddUser(const CRealmUser& user, bool muted);
    void RemoveUser(const std::string& nick);
    void Clear() { m_items.clear(); }
    // Rebuilds a user's item, e.g. after muting or unmuting.
    void SetMuted(const std::string& nick, bool muted);

    const CRealmUser* FindUser(const std::string& nick) const;
    void Select(const std::string& nick) { m_selected = nick; }
    // None when nothing is selected or the selected user has left.
    const CRealmUser* GetSelectedUser() const;
    const std::string& SelectedNick() const { return m_selected; }
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
    std::string m_selected;
};

struct UserPanelInput {
    std::string playerName;
    std::string realmDescription;
    bool realmJoined = false;
    int state = 0;  // the lobby connection's state
    std::string partner;
    const CRealmUser* selected = nullptr;
    bool selectedMuted = false;
    bool whisperMode = false;
    std::string billboard;  // of the last clicked user
};

// The status row once the server or the network ended the connection.
inline constexpr const char* kConnectionClosedText = "Connection to server closed. Press Return to go back.";

struct UserPanelTexts {
    std::string playerRow;   // row 0
    std::string realmRow;    // row 1
    std::string titleRow;    // row 2
    std::string whisperRow;  // row 4
    std::string muteRow;     // row 5
    std::string status;      // row 6
    std::array<std::string, 6> recordRows;  // rows 7..12
    std::string billboardRow;               // row 13
    bool whisperPossible = false;
    bool showWhisperSet = false, showWhisperClear = false;
    bool showMuteOn = false, showMuteOff = false;
    bool challengeEnabled = false;
    bool closed = false;  // the connection is gone: no chat and no realm to choose
    std::string challengeCaption;  // empty: the button keeps its caption
    bool waitCursor = false;
};

UserPanelTexts BuildUserPanel(const UserPanelInput& in);

// Remembers the user last seen selected, by nick: a new user object of the same nick
// (after a refresh) is no change, another nick is.
class CSelectionTracker {
public:
    // True when the selection moved to another user (or to none, or from none).
    bool Update(const CRealmUser* selected);
    const std::string& Nick() const { return m_nick; }

private:
    std::string m_nick;
    bool m_any = false;
};
