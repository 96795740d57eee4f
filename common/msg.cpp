/*
 * Turns message fields into text tokens and back, and routes finished messages to the agents
 * registered for their type. Text is escaped so that it cannot collide with the separators, and
 * values read back are checked before they are stored. The dispatcher walks a registry that agents
 * may change from inside their own handlers, so removals are postponed and additions are held back
 * by serial number. One process-wide dispatcher is built on demand by a factory, which has to be
 * set first.
 */
#include "common/msg.h"

#include <charconv>
#include <cstdlib>

#include "common/log.h"

namespace {

// The two tables run in parallel: the character at an index of kPlain is written as "/" plus the
// character at the same index of kCode. Both must keep the same length and order, or the two
// directions stop matching.
const char kPlain[] = "/+:*#_~@";
const char kCode[] = "/PCXHUTA";

}  // namespace

std::string CTokenList::NextToken() {
    if (m_tokens.empty()) return {};
    std::string token = std::move(m_tokens.front());
    m_tokens.pop_front();
    return token;
}

const std::string& CTokenList::PeekToken() const {
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const std::string empty;
    return m_tokens.empty() ? empty : m_tokens.front();
}

// For example "a b*c" becomes "a+b/Xc": the blank has its own one-character form, while "*" is at
// index 3 of kPlain and takes the "X" at index 3 of kCode.
std::string EscapeToken(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (c == ' ') {
            out.push_back('+');
            continue;
        }
        const char* hit = c ? std::char_traits<char>::find(kPlain, sizeof kPlain - 1, c) : nullptr;
        if (hit) {
            out.push_back('/');
            out.push_back(kCode[hit - kPlain]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string UnescapeToken(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '/') {
            if (i + 1 >= text.size()) break;
            char next = text[++i];
            const char* hit = next ? std::char_traits<char>::find(kCode, sizeof kCode - 1, next) : nullptr;
            if (hit) out.push_back(kPlain[hit - kCode]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool TokenToInt(const std::string& token, int& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') return false;
    int parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed, 10);
    // from_chars succeeds on a leading number and stops there, so "12x" is caught only by
    // comparing the end position. The result goes through a local to leave the caller's value
    // alone on failure.
    if (ec != std::errc() || end != last || first == last) return false;
    value = parsed;
    return true;
}

void CSocksMsg::Tokens(CTokenList* list) {
    if (list->IsWriting()) {
        std::string token = std::to_string(m_kind);
        // The separator is added unescaped and the nick escaped, so the first "*" in the token
        // always ends the kind, even when the nick contains one.
        if (m_kind == kJoined || m_kind == kLeft) token += "*" + EscapeToken(m_nick);
        list->AddToken(token);
        return;
    }
    std::string token = list->NextToken();
    size_t star = token.find('*');
    std::string kindText = token.substr(0, star);
    int kind = kNone;
    // A missing token arrives here as empty text, fails the conversion and is handled like any
    // other bad kind.
    if (!TokenToInt(kindText, kind) || kind < kNone || kind > kLeft) {
        QM_Misc::Log("****GLITCH: Bad socket event token " + EscapeToken(token), 2);
        m_kind = kNone;
        m_nick.clear();
        return;
    }
    m_kind = kind;
    m_nick.clear();
    if ((kind == kJoined || kind == kLeft) && star != std::string::npos) {
        m_nick = UnescapeToken(token.substr(star + 1));
    }
}

void CSocksMsg::Serialize(orv::Archive& ar) {
    // The local has a fixed width for the archive and keeps a loaded value out of m_kind until its
    // range is checked. Loading leaves m_nick as it was.
    std::int32_t kind = m_kind;
    ar.Int32(kind);
    if (ar.IsLoading()) {
        if (kind < kNone || kind > kLeft) {
            QM_Misc::Log("****GLITCH: Bad socket event kind " + std::to_string(kind), 2);
            kind = kNone;
        }
        m_kind = kind;
    }
}

namespace {

std::string WithCause(const std::string& text, const std::exception* cause) {
    if (!cause) return text;
    std::string message = cause->what();
    if (message.size() > 1024) message.resize(1024);
    return text + ": " + message;
}

}  // namespace

// The base class is initialised before the members, so what() already returns the combined text
// when m_text copies it.
DispatcherException::DispatcherException(const std::string& text, int code, const std::exception* cause)
    : std::runtime_error(WithCause(text, cause)), m_text(what()), m_code(code) {}

CDispatcher::~CDispatcher() { QM_Misc::Log("Deleting CDispatcher", 8); }

void CDispatcher::Trace(const std::string& text) { QM_Misc::Log(text, 7); }

void CDispatcher::SetAgent(CMsgAgent* agent, int type, bool reg) {
    if (reg) {
        RegisterAgent(agent, type);
    } else if (!UnregisterAgent(agent, type)) {
        QM_Misc::Log("****GLITCH: Failed to unregister agent for msg type " + std::to_string(type), 2);
    }
}

void CDispatcher::RegisterAgent(CMsgAgent* agent, int type) {
    for (const CAgentEntry& e : m_registry) {
        // An entry marked as removed does not count as a duplicate. An agent that unregisters and
        // registers again during a dispatch therefore gets a new entry with a new serial, at the
        // end of the order.
        if (!e.removed && e.agent == agent && e.type == type) return;
    }
    CAgentEntry entry;
    entry.agent = agent;
    entry.type = type;
    entry.serial = m_nextSerial++;
    m_registry.push_back(entry);
}

bool CDispatcher::UnregisterAgent(CMsgAgent* agent, int type) {
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->removed || it->agent != agent || it->type != type) continue;
        if (m_dispatchDepth > 0) {
            // A dispatch may stand on this entry; it is dropped when the dispatch ends.
            it->removed = true;
        } else {
            m_registry.erase(it);
        }
        return true;
    }
    return false;
}

// Marked entries are ignored, so the registry can count as empty while the list still holds nodes
// waiting for Purge.
bool CDispatcher::HasRegistry() const {
    for (const CAgentEntry& e : m_registry) {
        if (!e.removed) return true;
    }
    return false;
}

void CDispatcher::Purge() {
    m_registry.remove_if([](const CAgentEntry& e) { return e.removed; });
}

void CDispatcher::DispatchMsg(CMsg* msg, int source) {
    if (!HasRegistry()) {
        QM_Misc::Log("****PECULIARITY: CDispatcher::DispatchMsg called with NULL registry", 6);
        return;
    }
    if (!msg) {
        QM_Misc::Log("****PECULIARITY: CDispatcher::DispatchMsg called with NULL CMsg", 6);
        return;
    }
    const int type = msg->GetType();
    // With serials 0 and 1 in use the limit is 2; an agent registered by a handler gets serial 2
    // and is skipped in this walk. A dispatch started after that from within a handler takes its
    // own limit of 3 and does visit it.
    const std::uint64_t limit = m_nextSerial;
    // Dispatches can nest, and only the outermost may erase marked entries, because the outer
    // walks still hold iterators into the list. Doing this in a destructor keeps the depth right
    // when an agent throws.
    struct DepthGuard {
        CDispatcher& d;
        explicit DepthGuard(CDispatcher& dispatcher) : d(dispatcher) { ++d.m_dispatchDepth; }
        ~DepthGuard() {
            if (--d.m_dispatchDepth == 0) d.Purge();
        }
    } guard(*this);
    // Entries are only marked while a dispatch runs, so the iterator stays valid; entries
    // appended during the walk carry a serial at or above the limit.
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->removed || it->serial >= limit || it->type != type) continue;
        it->agent->OnMessage(msg, source);
    }
}

CMsg* CDispatcher::CreateMsg(int type) {
    // Handled before the registry check, so socket events can be created with no agent registered.
    // The object comes from new and belongs to the caller.
    if (type == MsgType::Socks) return new CSocksMsg;
    if (!HasRegistry()) {
        QM_Misc::Log("****PECULIARITY: Tried to create a new message of type " + std::to_string(type) +
                         " with NULL registry",
                     6);
        return nullptr;
    }
    for (const CAgentEntry& e : m_registry) {
        // The first matching agent's answer is final: if it returns null, later agents of the type
        // are not asked.
        if (!e.removed && e.type == type) return e.agent->CreateMsg(type);
    }
    return nullptr;
}

namespace {

DispatcherFactory& Factory() {
    // Allocated once and never freed, so the factory stays usable while other static objects are
    // being destroyed at exit.
    static DispatcherFactory* factory = new DispatcherFactory;
    return *factory;
}

std::unique_ptr<CDispatcher>& Instance() {
    // The holder itself is never destroyed for the same reason; the exit handler deletes only the
    // dispatcher inside it.
    static std::unique_ptr<CDispatcher>* instance = new std::unique_ptr<CDispatcher>;
    return *instance;
}

void DeleteDispatcherAtExit() { DeleteDispatcher(); }

}  // namespace

void SetDispatcherFactory(DispatcherFactory factory) { Factory() = std::move(factory); }

CDispatcher* GetDispatcher() {
    std::unique_ptr<CDispatcher>& instance = Instance();
    if (!instance) {
        if (!Factory()) {
            QM_Misc::Log("****GLITCH: GetDispatcher called before the program chose its dispatcher", 2);
            return nullptr;
        }
        // A static initialiser runs once, so the exit handler is registered a single time even if
        // the dispatcher is deleted and made again.
        static const bool exitHandler = std::atexit(DeleteDispatcherAtExit) == 0;
        (void)exitHandler;
        instance = Factory()();
    }
    return instance.get();
}

// Harmless when there is no dispatcher. Pointers obtained earlier from GetDispatcher become
// invalid, and its next call builds a new dispatcher with an empty registry.
void DeleteDispatcher() { Instance().reset(); }
