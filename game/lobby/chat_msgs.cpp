/*
 * Converts the set-up and chat messages to and from line tokens, and to and from an archive. Each
 * Tokens method works both ways, chosen by the list's mode, and its writing and reading halves
 * must keep the same field order. Texts are escaped one by one before the stars are put between
 * them; numbers that don't parse fall back to a default.
 */
#include "game/lobby/chat_msgs.h"

#include <ctime>
#include <vector>

#include "common/log.h"
#include "common/spell_cost.h"

namespace {

// The fields of one "*"-joined token; a missing field reads as the empty text.
std::vector<std::string> Fields(const std::string& token, std::size_t count) {
    // Splits at the first count - 1 stars and leaves later ones in the last field: "a*b*c" with
    // count 2 gives "a" and "b*c".
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() + 1 < count) {
        const std::size_t star = token.find('*', start);
        if (star == std::string::npos) break;
        fields.push_back(token.substr(start, star - start));
        start = star + 1;
    }
    fields.push_back(start <= token.size() ? token.substr(start) : std::string());
    // Pads short tokens, so callers may index up to count - 1 without a check: "a" with count 4
    // gives "a" and three empty texts.
    fields.resize(count);
    return fields;
}

// A bad number is logged and replaced, so the message still goes through with the fallback in that
// field.
int ReadInt(const std::string& text, int fallback, const char* what) {
    int value = fallback;
    if (!TokenToInt(text, value)) {
        QM_Misc::Log(std::string("****GLITCH: bad ") + what + " in a set-up message", 2);
        return fallback;
    }
    return value;
}

}  // namespace

void CChatMsg::Tokens(CTokenList* list) {
    if (list->IsWriting()) {
        list->AddToken(EscapeToken(m_name) + "*" + EscapeToken(m_text));
        return;
    }
    const std::vector<std::string> f = Fields(list->NextToken(), 2);
    m_name = UnescapeToken(f[0]);
    m_text = UnescapeToken(f[1]);
}

void CMageChatMsg::Tokens(CTokenList* list) {
    // Writes two tokens, flag first; reading must take them in the same order or the flag would be
    // read as the name.
    if (list->IsWriting()) {
        list->AddToken(std::to_string(m_creature));
        CChatMsg::Tokens(list);
        return;
    }
    // Any non-zero flag becomes 1, so 7 and -1 both mean a creature.
    m_creature = ReadInt(list->NextToken(), 0, "chat creature flag") != 0 ? 1 : 0;
    CChatMsg::Tokens(list);
}

void CPeepMsg::Tokens(CTokenList* list) {
    if (list->IsWriting()) {
        list->AddToken(EscapeToken(m_greeting) + "*" + std::to_string(m_house));
        return;
    }
    const std::vector<std::string> f = Fields(list->NextToken(), 2);
    m_greeting = UnescapeToken(f[0]);
    m_house = ReadInt(f[1], -1, "peep house");
}

// Every new init gets a seed, in whole seconds, and this program's own checksum; reading a message
// then overwrites both.
CInitMsg::CInitMsg() : m_seed(static_cast<std::int32_t>(std::time(nullptr))), m_checksum(SpellCostChecksum()) {}

CInitMsg::CInitMsg(const std::string& name, int house) : CInitMsg() {
    m_greeting = "Connected to " + name;
    m_house = house;
}

void CInitMsg::Tokens(CTokenList* list) {
    if (list->IsWriting()) {
        list->AddToken(EscapeToken(m_greeting) + "*" + std::to_string(m_house) + "*" + std::to_string(m_seed) +
                       "*" + std::to_string(m_checksum));
        QM_Misc::Log("Wrote InitMsg string '" + m_greeting + "', house: " + std::to_string(m_house) +
                         ", terrain seed " + std::to_string(m_seed),
                     6);
        return;
    }
    const std::vector<std::string> f = Fields(list->NextToken(), 4);
    m_greeting = UnescapeToken(f[0]);
    m_house = ReadInt(f[1], -1, "init house");
    m_seed = ReadInt(f[2], -1, "init seed");
    // An unreadable checksum becomes 0, which OnInit then compares with its own like any other
    // value.
    m_checksum = ReadInt(f[3], 0, "init checksum");
    QM_Misc::Log("Read InitMsg string '" + m_greeting + "', house: " + std::to_string(m_house) +
                     ", terrain seed " + std::to_string(m_seed),
                 6);
}

void CChatMsg::Serialize(orv::Archive& ar) {
    ar.String(m_name);
    ar.String(m_text);
}

// Applies the same 0 or 1 rule as Tokens, so an archived flag can't bring in another value.
void CMageChatMsg::Serialize(orv::Archive& ar) {
    std::int32_t creature = m_creature;
    ar.Int32(creature);
    m_creature = creature != 0 ? 1 : 0;
    CChatMsg::Serialize(ar);
}

// The house passes through a 32-bit local and is copied back, so one body serves both saving and
// loading.
void CPeepMsg::Serialize(orv::Archive& ar) {
    std::int32_t house = m_house;
    ar.String(m_greeting);
    ar.Int32(house);
    m_house = house;
}

void CInitMsg::Serialize(orv::Archive& ar) {
    std::int32_t house = m_house;
    ar.String(m_greeting);
    ar.Int32(house);
    ar.Int32(m_seed);
    ar.Int32(m_checksum);
    m_house = house;
}
