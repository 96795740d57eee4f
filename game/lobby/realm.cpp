/*
 * Keeps the users of a realm and turns the text forms of realms, users and their records into
 * fields. AddUser builds a user through ParseInfo, which passes the middle part to
 * CPlayerRecord::Parse; both rest on SplitFields and ReadInt. Nicks are matched by SameNick, so a
 * realm holds one entry per nick whatever its case. Changes to the list are reported to the
 * listener, which must outlive the realm because the destructor reports too.
 */
#include "game/lobby/realm.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/log.h"
#include "common/text_utils.h"

using QM_Misc::Log;

namespace {

// The longest billboard kept, as the login screen stores it.
constexpr std::size_t kMaxBillboard = 150;

// Folds only A to Z, whatever the locale; other bytes pass unchanged.
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameNick(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerChar(x) == LowerChar(y);
           });
}

bool ReadInt(const std::string& text, int& value) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be one number that fits an int: "-5" passes, while "", "12a", "+5" and
    // an overflowing number fail and leave value untouched.
    if (ec != std::errc() || p != end || text.empty()) return false;
    value = v;
    return true;
}

std::vector<std::string> SplitFields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Empty fields are kept, so "a,,b" gives three and an empty text gives one. Callers rely
        // on that when they index the first field unchecked.
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------------------

void CPlayerRecord::Parse(const std::string& text) {
    // "1500,10/4/2/1,3,0,7,5/9,8" fills w[0] with 1500, w[1] to w[4] with 10, 4, 2, 1, then w[5]
    // to w[10] with 3, 0, 7, 5, 9, 8. A missing or malformed field becomes 0 without shifting the
    // others.
    w.fill(0);
    const auto fields = SplitFields(text, ',');
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    auto read = [&](const std::string& f, int slot) {
        int v = 0;
        w[static_cast<std::size_t>(slot)] = ReadInt(f, v) ? v : 0;
    };
    read(field(0), 0);
    const auto counts = SplitFields(field(1), '/');
    for (std::size_t i = 0; i < 4; ++i) read(i < counts.size() ? counts[i] : std::string(), static_cast<int>(i) + 1);
    read(field(2), 5);
    read(field(3), 6);
    read(field(4), 7);
    const auto position = SplitFields(field(5), '/');
    read(position[0], 8);
    read(position.size() > 1 ? position[1] : std::string(), 9);
    read(field(6), 10);
}

std::string CPlayerRecord::Format() const {
    char text[160];
    // The order and separators must mirror Parse. Eleven ints of at most 11 characters, ten
    // separators and the NUL need 132 bytes.
    std::snprintf(text, sizeof text, "%d,%d/%d/%d/%d,%d,%d,%d,%d/%d,%d", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7],
                  w[8], w[9], w[10]);
    return text;
}

std::string CRealmUser::FormatInfo(bool billboardOnly) const {
    const std::string billboard = QM_Misc::Escape(info, QM_Misc::kUserRecordEscape);
    if (billboardOnly) return billboard;
    // ParseInfo splits at ":" and reads only the third part as the billboard, so a bare colon
    // inside it would cut it short.
    return std::to_string(icon) + ":" + record.Format() + ":" + billboard;
}

void CRealmUser::ParseInfo(const std::string& text) {
    const auto fields = SplitFields(text, ':');
    int value = -1;
    icon = ReadInt(fields[0], value) ? value : -1;
    record.Parse(fields.size() > 1 ? fields[1] : std::string());
    // Unescaped first, so the replacement and the length limit below work on the text as shown.
    info = fields.size() > 2 ? QM_Misc::Unescape(fields[2], QM_Misc::kUserRecordEscape) : std::string();
    // Control characters have no place in a shown billboard.
    std::replace_if(info.begin(), info.end(), [](char c) { return c >= 0 && c < 0x20; }, ' ');
    if (info.size() > kMaxBillboard) info.resize(kMaxBillboard);
}

// ---------------------------------------------------------------------------------------

CRealm::CRealm(std::string realmName, const std::string& realmText, CRealmListener* listener)
    : name(std::move(realmName)), m_listener(listener) {
    const auto parts = SplitFields(realmText, '~');
    if (parts.size() < 3) return;
    description = QM_Misc::Unescape(parts[0], QM_Misc::kRealmEscape);
    secondDescription = QM_Misc::Unescape(parts[1], QM_Misc::kRealmEscape);
    // The type must be the single letter "u" or "r" in either case, as in "Duel~Open~R"; anything
    // else sets neither flag.
    const std::string& type = parts[2];
    if (type.size() == 1 && LowerChar(type[0]) == 'u') {
        valid = true;
    } else if (type.size() == 1 && LowerChar(type[0]) == 'r') {
        valid = true;
        ranked = true;
    }
}

// The owner is told, so nothing it shows points at users that are gone.
CRealm::~CRealm() { RemoveAllUsers(); }

std::vector<std::unique_ptr<CRealmUser>>::iterator CRealm::Find(const std::string& nick) {
    return std::find_if(m_users.begin(), m_users.end(), [&](const auto& u) { return SameNick(u->name, nick); });
}

const CRealmUser* CRealm::FindUser(const std::string& nick) const {
    for (const auto& u : m_users)
        if (SameNick(u->name, nick)) return u.get();
    return nullptr;
}

void CRealm::AddUser(const std::string& nick, const std::string& infoText) {
    auto user = std::make_unique<CRealmUser>(nick);
    user->ParseInfo(infoText);
    // Looked up before the room check, so a listed user can still be refreshed in a full realm.
    // The refresh destroys the old object, and with it any pointer FindUser gave out for that
    // nick.
    auto it = Find(nick);
    if (it != m_users.end()) {
        // A refreshed entry: the user did not leave.
        *it = std::move(user);
        if (m_listener) m_listener->OnUserJoined(**it);
        return;
    }
    if (m_users.size() >= kMaxUsers) {
        Log("****GLITCH: realm " + name + " is full; user " + nick + " not listed", 2);
        return;
    }
    m_users.push_back(std::move(user));
    if (m_listener) m_listener->OnUserJoined(*m_users.back());
}

void CRealm::RemoveUser(const std::string& nick) {
    auto it = Find(nick);
    if (it != m_users.end()) m_users.erase(it);
    // Last: the listener may show a box, and the lines handled meanwhile may replace the realms.
    if (m_listener) m_listener->OnUserLeft(nick);
}

void CRealm::UpdateUser(const std::string& nick, const std::string& text) {
    auto it = Find(nick);
    if (it == m_users.end()) return;
    (*it)->info = text.substr(0, kMaxBillboard);
    if (m_listener) m_listener->OnUserJoined(**it);
}

void CRealm::RemoveAllUsers() {
    // Told while the users still exist, so the listener can let go of them before they are
    // destroyed.
    if (m_listener) m_listener->OnUsersCleared();
    m_users.clear();
}

void CRealm::SetJoined(bool flag) {
    // Leaving empties the list, while joining keeps it. During OnUsersCleared the joined flag
    // still has its old value.
    if (!flag) RemoveAllUsers();
    joined = flag;
}
