/*
 * Fetches a player's collection or the spell costs from the web servers, or from a cached copy,
 * and checks the lines before anything is kept. CUrlFile holds the whole body in memory as lines,
 * and its flags tell where they came from. The two loaders open it, draw the lines through
 * ReadString into a parser, and reject the file if nothing was taken or a line was refused. Only
 * then do they call KeepDownload, which writes the cache and works only after the last line has
 * been read.
 */
#include "common/url_file.h"

#include <charconv>

#include "common/card_data.h"
#include "common/config_download.h"
#include "common/deck.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/password_digest.h"
#include "common/random.h"
#include "common/spell_cost.h"
#include "platform/net/http.h"
#include "platform/net/line_buffer.h"
#include "platform/sys/dirs.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kDownloadTimeoutMs = 12000;
constexpr int kDownloadRetries = 1;

const char* KindWord(int kind) { return kind == kUrlFileCollection ? "collection" : "spell costs"; }

// The player name is encoded so that a character such as "&" in it cannot start another parameter.
// The key is drawn anew for each call, so repeated requests for one file normally differ in their
// URL.
std::string UrlOf(int kind, const CServerEntry& server, const std::string& player, int digest) {
    return "http://" + QM_Misc::FormatHostPort(server) + "/config/" + QM_Misc::GetProductName() +
           (kind == kUrlFileCollection ? "/coll" : "/costs") + "?player=" + QM_Misc::UrlEncode(player) +
           "&pass=" + std::to_string(digest) + "&key=" + std::to_string(LocalRandom());
}

// A server's text for the user: printable characters only, and not too long.
std::string Shown(std::string_view text) {
    std::string out;
    // The cast matters where char is signed: without it, bytes from 0x80 up would compare as
    // negative and turn into "?", spoiling UTF-8 text.
    for (char c : text.substr(0, 200)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out;
}

// A file read to its end that is not what it should be: logged, and nothing taken from it.
void LogForeignFile(const CUrlFile& file, const char* what, int taken, int refused) {
    QM_Misc::Log(std::string("****GLITCH: The ") + (file.IsDownloading() ? "downloaded " : "cached ") + what +
                     " is not one: " + std::to_string(taken) + " lines taken, " + std::to_string(refused) +
                     " refused; the cached copy is kept",
                 2);
}

}  // namespace

CUrlFile::CUrlFile(int kind, const std::string& player, const std::string& password, bool allowCache, bool download)
    : m_kind(kind) {
    // For an unknown kind the cache name stays empty, which also makes a later Open return without
    // opening anything.
    if (kind != kUrlFileCollection && kind != kUrlFileSpellCosts) return;
    m_cacheName = CacheName(kind, player);
    if (m_cacheName.empty()) {
        QM_Misc::Log("****GLITCH: The player name cannot name a cache file; no collection opened", 2);
        return;
    }
    const int digest = QM_Misc::HashPassword(password);
    if (download) {
        // Every server is asked before the cached copy is taken: a stale copy is the last resort.
        const int n = QM_Misc::GetWwwServerCount();
        for (int i = 0; i < n; ++i) {
            m_url = UrlOf(kind, QM_Misc::GetWwwServer(i), player, digest);
            m_logUrl = m_url.substr(0, m_url.find('?'));
            // Called without the cache, so a server that fails leaves m_downloading false and the
            // loop goes on to the next one.
            Open(false, true, kDownloadTimeoutMs, kDownloadRetries);
            if (m_downloading) {
                // Reordering the list changes what the indexes mean, so the loop must end here. If
                // the second of three servers answered, the next file asks it first.
                QM_Misc::MoveWwwServerToFront(i);
                return;
            }
        }
    }
    if (allowCache) Open(true, false, kDownloadTimeoutMs, kDownloadRetries);
}

CUrlFile::~CUrlFile() = default;

// Each call starts by dropping the lines, the read position and the flags of the previous one, so
// after a failed try ReadString returns false.
void CUrlFile::Open(bool allowCache, bool download, int timeoutMs, int retries) {
    m_lines.clear();
    m_next = 0;
    m_downloading = m_readingCache = m_writingCache = false;
    if (m_cacheName.empty()) return;
    QM_Misc::MakePath(CacheFolder());

    if (download && !m_url.empty()) {
        plat::HttpOptions options = QM_Misc::MakeSessionOptions(timeoutMs, retries);
        options.maxBodyBytes = kMaxUrlFileBytes;
        plat::HttpRequest request;
        if (!request.open(m_url, options)) {
            QM_Misc::Log(std::string("Download of ") + KindWord(m_kind) + " failed: " + request.error(), 3);
        } else if (!request.succeeded()) {
            QM_Misc::Log(m_logUrl + " was answered with status " + std::to_string(request.status()), 3);
        } else {
            // Collected in a local list, so a transfer that breaks off halfway leaves m_lines
            // empty instead of partly filled.
            std::vector<std::string> lines;
            std::string line;
            plat::HttpRequest::Read r;
            while ((r = request.readLine(line)) == plat::HttpRequest::Read::Line) lines.push_back(line);
            if (r == plat::HttpRequest::Read::Error) {
                QM_Misc::Log(std::string("****GLITCH: Download of ") + KindWord(m_kind) + " broke off: " + request.error(),
                             2);
            } else {
                m_lines = std::move(lines);
                m_downloading = true;
                // Another successful status, such as 206 for partial content, still hands out its
                // lines but does not mark them for the cache.
                m_writingCache = request.status() == 200;
                QM_Misc::Log("Downloaded " + std::to_string(m_lines.size()) + " lines from " + m_logUrl, 6);
            }
        }
    }

    if (allowCache && !m_downloading) {
        const std::filesystem::path path = CachePath(m_cacheName);
        // With an error code the check does not throw on a file system error; such an error counts
        // as no cached copy.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            QM_Misc::Log("No cached copy " + path.string(), 4);
            return;
        }
        auto text = plat::readFile(path, kMaxUrlFileBytes);
        if (!text) {
            QM_Misc::Log("****GLITCH: Cached copy " + path.string() + " cannot be read", 2);
            return;
        }
        m_lines = plat::splitLines(*text);
        m_readingCache = true;
        QM_Misc::Log("Reading the cached copy " + path.string(), 4);
    }
}

bool CUrlFile::ReadString(std::string& line) {
    if (!m_downloading && !m_readingCache) return false;
    if (m_next < m_lines.size()) {
        line = m_lines[m_next++];
        return true;
    }
    return false;
}

// Lines still unread mean the caller has not seen the whole body, so nothing is written. The flag
// is cleared before the write, so a second call does nothing, even after a failed write.
void CUrlFile::KeepDownload() {
    if (!m_writingCache || m_next < m_lines.size()) return;
    m_writingCache = false;
    const std::string text = plat::joinLines(m_lines);
    std::string error;
    const std::filesystem::path path = CachePath(m_cacheName);
    if (plat::writeFileAtomic(path, text, &error))
        QM_Misc::Log("Cached copy " + path.string() + " updated", 6);
    else
        QM_Misc::Log("****GLITCH: Cached copy " + path.string() + " not written: " + error, 2);
}

std::filesystem::path CUrlFile::CacheFolder() { return plat::resolvePath(plat::userDataDir(), "Cache"); }

std::filesystem::path CUrlFile::CachePath(const std::string& cacheName) {
    return plat::resolvePath(CacheFolder(), cacheName);
}

// The player name becomes part of a path, hence the check and the limit of 64 bytes. The cost file
// has one fixed name, so all players of this user folder share it.
std::string CUrlFile::CacheName(int kind, const std::string& player) {
    if (kind == kUrlFileSpellCosts) return "default.qmsc";
    if (kind == kUrlFileCollection && IsSafeFileNamePart(player) && player.size() <= 64) return player + ".qmcl";
    return {};
}

bool LoadSpellCosts(const std::string& player, const std::string& password, bool allowCache, bool download) {
    CUrlFile file(kUrlFileSpellCosts, player, password, allowCache, download);
    if (!file.IsDownloading() && !file.IsReadingCache()) return false;
    // Read into a copy: a file that turns out not to be a cost file changes nothing.
    CSpellCostTable& table = GetSpellCostTable();
    // The copy starts from the current table, so records that the file does not mention keep their
    // values when it is assigned back.
    CSpellCostTable read = table;
    const CostLoadResult r = LoadSpellCostLines([&file](std::string& line) { return file.ReadString(line); }, read);
    if (!r.ok) {
        // An error line still commits the copy, so costs read ahead of it take effect although the
        // result is false.
        table = read;
        plat::messageBox(nullptr, "Received error from spell server: " + Shown(r.serverError),
                         QM_Misc::GetProductName(), plat::mb::Ok);
        return false;
    }
    if (r.applied == 0 || r.refused > 0) {
        LogForeignFile(file, "cost file", r.applied, r.refused);
        return false;
    }
    table = read;
    file.KeepDownload();
    return true;
}

// Takes "12:3\r" as (12, 3). Since from_chars skips no leading blanks and reports overflow as an
// error, " 12:3", "12:", "12:3x" and a number too large for an int all give nothing.
std::optional<std::pair<int, int>> ParseCollectionEntry(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    int id = 0, copies = 0;
    const char* p = line.data();
    const char* end = line.data() + line.size();
    auto r = std::from_chars(p, end, id);
    // The end test has to come before *r.ptr: for "12" the pointer stands at the end of the view,
    // where nothing may be read.
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':') return std::nullopt;
    r = std::from_chars(r.ptr + 1, end, copies);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    // A minus sign gets through from_chars, so "-1:2" parses and is turned away only by these
    // range checks.
    if (!IsCardIdInTable(id) || copies < 1 || copies > kMaxCollectionCopies) return std::nullopt;
    return std::make_pair(id, copies);
}

CollectionText ReadCollectionLines(const std::function<bool(std::string&)>& nextLine) {
    CollectionText c;
    std::string line;
    int refused = 0;
    // A "!" line returns at once, with the pairs gathered so far still in pairText and refused
    // still 0.
    while (nextLine(line)) {
        if (!line.empty() && line.front() == '!') {
            c.serverError = line.substr(1);
            return c;
        }
        if (!line.empty() && line.front() == '*') continue;
        const auto entry = ParseCollectionEntry(line);
        // Blank lines and entries beyond the maximum count as refused too, and a single refusal
        // makes DownloadCollection reject the file.
        if (!entry || c.entryCount >= kMaxCollectionEntries) {
            // The line may be anything: count it, do not copy it into the log.
            if (refused++ < 10)
                QM_Misc::Log("****GLITCH: Ignored collection line of " + std::to_string(line.size()) + " characters",
                             2);
            continue;
        }
        // The lines "12:3" and "40:1" give "12\t3\t40\t1\t". An id that occurs twice is appended
        // twice, not added up.
        c.pairText += std::to_string(entry->first) + "\t" + std::to_string(entry->second) + "\t";
        ++c.entryCount;
    }
    c.refused = refused;
    if (refused > 10) QM_Misc::Log("****GLITCH: " + std::to_string(refused) + " collection lines ignored", 2);
    c.ok = true;
    return c;
}

CollectionText DownloadCollection(const std::string& player, const std::string& password, bool allowCache,
                                  bool download) {
    CUrlFile file(kUrlFileCollection, player, password, allowCache, download);
    if (!file.IsDownloading() && !file.IsReadingCache()) return {};
    CollectionText c = ReadCollectionLines([&file](std::string& line) { return file.ReadString(line); });
    // An error line is handed back in serverError without a message box, unlike in LoadSpellCosts;
    // the caller has to show it.
    if (!c.ok) return c;
    if (c.entryCount == 0 || c.refused > 0) {
        LogForeignFile(file, "collection", c.entryCount, c.refused);
        // Only ok is reset: pairText and the counts stay filled, so a caller must test ok before
        // using them. This applies to a cached copy as well as to a download.
        c.ok = false;
        return c;
    }
    file.KeepDownload();
    return c;
}
