/*
 * Turns player records and the lobby state into the texts, flags, titles, pictures and colours of
 * the user panel, and keeps the user list and its selection. BuildUserPanel fills a fresh
 * UserPanelTexts from its input, using RankingText and TitleIndex for the record. CUserList
 * matches entries by SameNick, and its selection is a nick rather than a pointer, so it survives
 * the replacement of an entry.
 */
#include "game/lobby/user_panel.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::array<const char*, 10> kTitles = {"Novice", "Initiate", "Mystic",   "Conjurer",   "Enchanter",
                                                 "Sorcerer", "Mage",   "Magus", "Arch-Magus", "Immortal"};

// A value's position here is its picture index, so the order matters: 135 gives 0 and 131 gives 2.
constexpr std::array<int, 67> kIconValues = {
    135, 136, 131, 130, 134, 137, 138, 133, 139, 140, 150, 132, 151, 141, 142, 143, 149, 200, 201, 202,
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172,
    173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192,
    193, 194, 195, 196, 197, 198, 199};

// ChatColourIndex takes the remainder by 17, so the size here and that divisor must agree.
constexpr std::array<ChatRgb, 17> kChatColours = {{{0, 0, 175},   {0, 115, 115}, {40, 22, 255}, {0, 0, 175},
                                                   {97, 97, 112}, {0, 111, 0},   {0, 11, 0},    {0, 0, 0},
                                                   {115, 66, 0},  {0, 0, 255},   {0, 0, 40},    {0, 0, 80},
                                                   {60, 60, 60},  {255, 0, 0},   {210, 0, 0},   {0, 128, 0},
                                                   {0, 111, 0}}};

}  // namespace

const char* TitleText(int index) {
    return kTitles[static_cast<std::size_t>(std::clamp(index, 0, 9))];
}

// Rating sets the title and position can lower it. A rating of 450 gives 450 / 100 + 1 = 5; at
// position 30 of 49 players the limit is 9 - 300 / 50 = 3, so the title is 3. The long long values
// keep position * 10 and players + 1 from overflowing.
int TitleIndex(const CPlayerRecord& record) {
    const long long rating = record.w[0];
    const long long position = record.w[8];
    const long long players = record.w[9];
    long long index;
    if (rating < 100)
        index = 0;
    else if (rating < 150)
        index = 1;
    else if (rating < 800)
        index = rating / 100 + 1;
    else
        index = 9;
    // Server data may carry no ranked players (or a broken count): then there is no
    // position to lower the title by.
    if (index > 3 && players + 1 > 0) {
        const long long lowered = 9 - (position * 10) / (players + 1);
        index = std::min(index, lowered);
    }
    // A position far beyond the player count makes the limit negative: 100 of 49 gives 9 - 1000 /
    // 50 = -11, raised to 0 here.
    index = std::clamp(index, 0LL, 9LL);
    // The top title is kept for positions up to 12, however many players are ranked.
    if (index == 9 && position > 12)
        index = 8;
    return static_cast<int>(index);
}

std::string OrdinalText(int position, int players) {
    const int lastTwo = std::abs(position % 100);
    const int last = std::abs(position % 10);
    const char* suffix = "th";
    // 11 to 19 take "th" whatever their last digit: 112 gives "th", 121 gives "st".
    if (lastTwo < 11 || lastTwo > 19) {
        if (last == 1)
            suffix = "st";
        else if (last == 2)
            suffix = "nd";
        else if (last == 3)
            suffix = "rd";
    }
    return std::string(suffix) + " of " + std::to_string(players);
}

std::string RankingText(const CPlayerRecord& record) {
    if (!record.IsRanked() || record.w[8] < 1)
        return "Unranked";
    return std::to_string(record.w[8]) + OrdinalText(record.w[8], record.w[9]);
}

int IconIndex(int iconValue) {
    const auto it = std::find(kIconValues.begin(), kIconValues.end(), iconValue);
    if (it != kIconValues.end())
        return static_cast<int>(it - kIconValues.begin());
    // Taking abs after the remainder covers negative values: -1 gives 1, and 7 gives 3.
    return std::abs(iconValue % 4);
}

int ChatColourIndex(int iconIndex) {
    return std::abs(iconIndex % 17);
}

ChatRgb ChatColour(int iconIndex) {
    return kChatColours[static_cast<std::size_t>(ChatColourIndex(iconIndex))];
}

// The old entry is erased before the new one is copied, so user must not refer into m_items. A
// refreshed user moves to the front.
void CUserList::AddUser(const CRealmUser& user, bool muted) {
    RemoveUser(user.name);
    Item item{user, muted ? "(" + user.name + ")" : user.name, IconIndex(user.icon)};
    m_items.insert(m_items.begin(), std::move(item));
}

void CUserList::RemoveUser(const std::string& nick) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const Item& item) { return SameNick(item.user.name, nick); });
    if (it != m_items.end())
        m_items.erase(it);
}

void CUserList::SetMuted(const std::string& nick, bool muted) {
    for (Item& item : m_items) {
        if (SameNick(item.user.name, nick)) {
            item.displayName = muted ? "(" + item.user.name + ")" : item.user.name;
            return;
        }
    }
}

// The pointer leads into m_items, so it holds only until users are added, removed or cleared.
const CRealmUser* CUserList::FindUser(const std::string& nick) const {
    for (const Item& item : m_items) {
        if (SameNick(item.user.name, nick))
            return &item.user;
    }
    return nullptr;
}

const CRealmUser* CUserList::GetSelectedUser() const {
    return m_selected.empty() ? nullptr : FindUser(m_selected);
}

UserPanelTexts BuildUserPanel(const UserPanelInput& in) {
    UserPanelTexts out;
    out.playerRow = in.playerName + " in";
    out.realmRow = in.realmDescription;
    const CRealmUser* user = in.selected;
    if (user) {
        const auto& w = user->record.w;
        // Abandoned duels count as losses in this row: 10 lost and 3 abandoned show 13. The sum is
        // widened so it cannot overflow.
        out.recordRows = {std::to_string(w[1]), std::to_string(static_cast<long long>(w[2]) + w[4]),
                          std::to_string(w[3]), std::to_string(w[6]) + "%",
                          RankingText(user->record), std::to_string(w[0])};
        out.titleRow = std::string("The ") + TitleText(TitleIndex(user->record)) + " " + user->name;
    }
    // The player's own entry offers no whisper, mute or challenge; those below hang on this flag.
    out.whisperPossible = user && !SameNick(user->name, in.playerName);
    if (out.whisperPossible) {
        out.whisperRow = "Whisper to " + user->name;
        out.muteRow = "Mute " + user->name;
        out.showWhisperClear = in.whisperMode;
        out.showWhisperSet = !in.whisperMode;
        out.showMuteOff = in.selectedMuted;
        out.showMuteOn = !in.selectedMuted;
    }
    // Tested first, so a closed connection shows as closed even when no realm is joined.
    if (in.state == 5) {
        out.status = kConnectionClosedText;
        out.closed = true;
    } else if (!in.realmJoined || in.state == 0) {
        out.status = "Connecting...";
        out.waitCursor = true;
    } else if (in.state == 1) {
        out.status = in.billboard;
        out.challengeEnabled = out.whisperPossible;
        if (out.whisperPossible)
            out.challengeCaption = "Challenge " + user->name;
    } else if (in.state == 2) {
        out.status = "Challenging " + in.partner + "...";
    } else if (in.state == 3) {
        out.status = "Challenge from " + in.partner + "...";
    } else if (in.state == 4) {
        out.status = "Launching game with " + in.partner + "...";
        out.waitCursor = true;
    }
    out.billboardRow = in.billboard;
    return out;
}

// m_any records whether a user was selected, so a first call without one is no change.
bool CSelectionTracker::Update(const CRealmUser* selected) {
    if (!selected) {
        const bool changed = m_any;
        m_any = false;
        m_nick.clear();
        return changed;
    }
    if (m_any && SameNick(m_nick, selected->name))
        return false;
    m_any = true;
    m_nick = selected->name;
    return true;
}
