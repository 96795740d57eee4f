#pragma once
// Text files from the web server with a per-user cache: the player's collection and the
// spell costs, and the two downloads that read them.
//
// A download is taken whole before anything is handed out: a transfer that breaks, times
// out or is answered with anything but a 2xx status counts as no answer, and the next web
// server is tried. Only when no server answered is the cached copy read (when the caller
// allows it). The cache is replaced only by a body that came complete with status 200, that
// the caller read to its end and then took as the file it is (KeepDownload): an error answer,
// an empty body or a page from a proxy never replaces a good copy. The new copy is written
// to a temporary file and renamed over the old one. The cost cache feeds the duel set-up
// checksum, so a broken or foreign download must never leave a damaged copy behind.
//
// The URLs carry the password digest: they are never logged, only their path.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum UrlFileKind {
    kUrlFileCollection = 1,  // "config/<product>/coll", cache "<player>.qmcl"
    kUrlFileSpellCosts = 2,  // "config/<product>/costs", cache "default.qmsc"
};

// Longest download and cached copy taken; both files are far smaller.
inline constexpr std::size_t kMaxUrlFileBytes = 4u << 20;

class CUrlFile {
public:
    // Tries the web servers in list order (download), moving the one that answered to the
    // front, then the cached copy (allowCache). A player name that cannot name a file opens
    // nothing for the collection.
    CUrlFile(int kind, const std::string& player, const std::string& password, bool allowCache, bool download);
    ~CUrlFile();
    CUrlFile(const CUrlFile&) = delete;
    CUrlFile& operator=(const CUrlFile&) = delete;

    // One try with the current URL and cache name: the download (download set), else the
    // cached copy (allowCache set).
    void Open(bool allowCache, bool download, int timeoutMs, int retries);

    // The next line, without its line end; false at the end.
    bool ReadString(std::string& line);
    // The caller read the downloaded body to its end and found it sound: it replaces the
    // cached copy. Does nothing for the cached copy itself or an answer that may not be kept.
    void KeepDownload();

    bool IsDownloading() const { return m_downloading; }
    bool IsReadingCache() const { return m_readingCache; }
    // The body will replace the cached copy once read to its end.
    bool IsWritingCache() const { return m_writingCache; }

    // The per-user cache folder, and a file in it.
    static std::filesystem::path CacheFolder();
    static std::filesystem::path CachePath(const std::string& cacheName);
    // "<player>.qmcl" or "default.qmsc"; empty for another kind or a player name that
    // cannot name a file.
    static std::string CacheName(int kind, const std::string& player);

private:
    int m_kind;
    std::string m_url;      // carries the digest
    std::string m_logUrl;   // m_url without its query
    std::string m_cacheName;
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    bool m_downloading = false;
    bool m_readingCache = false;
    bool m_writingCache = false;
};

// Loads the process-wide spell cost table from the cost file: false when there was nothing
// to read, or the server sent an error line, which is shown to the user (the records set by
// earlier lines stay set), or the file is not a cost file: no cost line, or a line that is
// neither a cost nor a comment. Such a file changes neither the table nor the cached copy.
bool LoadSpellCosts(const std::string& player, const std::string& password, bool allowCache, bool download);

// The collection text of a player: each "id:copies" line becomes "id\tcopies\t".
struct CollectionText {
    bool ok = false;            // read to the end without an error line
    std::string pairText;
    int entryCount = 0;         // lines taken
    int refused = 0;            // lines that were neither entries nor comments
    std::string serverError;    // the text of a "!" line
};
// At most this many entries are taken from one file.
inline constexpr int kMaxCollectionEntries = 4096;
inline constexpr int kMaxCollectionCopies = 999;

// One collection line: card id (0..713) and copies (1..999); nothing for anything else.
std::optional<std::pair<int, int>> ParseCollectionEntry(std::string_view line);
// Reads the lines: "*" lines are skipped, a "!" line ends with ok false, lines that are not
// entries are logged and skipped.
CollectionText ReadCollectionLines(const std::function<bool(std::string&)>& nextLine);
// Opens the collection file for the player and reads it. A file that is not a collection
// (no entry, or a line that is neither an entry nor a comment) gives ok false and leaves the
// cached copy as it was.
CollectionText DownloadCollection(const std::string& player, const std::string& password, bool allowCache,
                                  bool download);
