/*
 * Runs an HTTP GET through libcurl's multi-socket interface, with the program's event loop doing
 * the polling. open() builds a Transfer for each attempt and pumps in waitFor until the headers
 * are in or the transfer has finished; readLine() then pumps the same way for the body. Descriptor
 * events and due timers are handed to libcurl, whose callbacks store the status, the body bytes
 * and the progress flags that the wait conditions test. Code run by the pumping may close or
 * destroy the request, so each wait holds a copy of alive_ and checks it before touching members
 * again.
 */
#include "platform/net/http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/net/net_wait.h"

namespace plat {

namespace {

// libcurl is loaded on the first request, not with the program: with the libraries it
// brings (TLS, Kerberos, LDAP, SSH, ...) it was a third of the dynamic loader's work at
// every start, and the start needs no HTTP.
struct CurlLibrary {
    bool loaded = false;
    std::string error;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    // Variadic and called through a pointer, so nothing converts the arguments: a numeric option
    // needs a real long, hence 0L, 1L and the cast for the connect time-out.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...) = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_socket_action)(CURLM*, curl_socket_t, int, int*) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

// Loaded once (the program's one thread makes the requests); `loaded` false, with the
// reason, when the library or one of its functions is missing.
const CurlLibrary& Curl() {
    static const CurlLibrary library = [] {
        CurlLibrary l;
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call. The handle stays
        // open, as the pointers lead into the library.
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            l.error = why ? why : "libcurl.so.4 not found";
            return l;
        }
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            if (!fn && all) l.error = std::string("libcurl has no ") + name;
            all = all && fn;
        };
        get(l.global_init, "curl_global_init");
        get(l.easy_init, "curl_easy_init");
        get(l.easy_cleanup, "curl_easy_cleanup");
        get(l.easy_setopt, "curl_easy_setopt");
        get(l.easy_getinfo, "curl_easy_getinfo");
        get(l.easy_strerror, "curl_easy_strerror");
        get(l.multi_init, "curl_multi_init");
        get(l.multi_cleanup, "curl_multi_cleanup");
        get(l.multi_setopt, "curl_multi_setopt");
        get(l.multi_add_handle, "curl_multi_add_handle");
        get(l.multi_remove_handle, "curl_multi_remove_handle");
        get(l.multi_info_read, "curl_multi_info_read");
        get(l.multi_socket_action, "curl_multi_socket_action");
        get(l.slist_append, "curl_slist_append");
        get(l.slist_free_all, "curl_slist_free_all");
        l.loaded = all;
        return l;
    }();
    return library;
}

}  // namespace

// State of one attempt. libcurl holds its raw address as callback data, so it lives on the heap
// and must not move while the handles exist.
struct HttpRequest::Transfer {
    HttpRequest* owner = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::map<curl_socket_t, WatchId> watches;
    std::int64_t timerDue = -1;  // layer ms; -1: no curl timer
    bool connected = false;      // the connection stands: the receive time-out runs
    bool headersDone = false;
    bool anyBytes = false;  // any byte of an answer came
    bool tooLarge = false;
    bool receiveTimedOut = false;
    bool interrupted = false;
    int result = CURLE_OK;
    std::int64_t lastActivity = 0;
    bool tearingDown = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The order matters: watches go before libcurl closes their descriptors, with tearingDown
    // keeping socketFunction from touching them again; the easy handle leaves the multi handle
    // before either is cleaned up; the header list goes last because libcurl keeps a pointer to
    // it, not a copy.
    ~Transfer() {
        tearingDown = true;
        for (auto& [fd, id] : watches) unwatchFd(id);
        watches.clear();
        if (multi && easy) Curl().multi_remove_handle(multi, easy);
        if (easy) Curl().easy_cleanup(easy);
        if (multi) Curl().multi_cleanup(multi);
        if (headers) Curl().slist_free_all(headers);
    }
};

// libcurl's callbacks, with access to the request's insides.
struct HttpCallbacks {
    // Called after each multi_socket_action; this is how a transfer's own end reaches
    // finishTransfer. The result is passed by value because the message does not outlive the
    // removal of its handle there.
    static void collectFinished(HttpRequest& r) {
        if (!r.transfer_) return;
        int pending = 0;
        while (CURLMsg* m = Curl().multi_info_read(r.transfer_->multi, &pending)) {
            if (m->msg == CURLMSG_DONE) r.finishTransfer(m->data.result);
        }
    }

    static void onSocketEvent(HttpRequest& r, curl_socket_t fd, short revents) {
        if (!r.transfer_ || r.finished_) return;
        int mask = 0;
        // A hang-up counts as readable, so that libcurl reads on and finds the remaining data or
        // the end itself.
        if (revents & (POLLIN | POLLHUP)) mask |= CURL_CSELECT_IN;
        if (revents & POLLOUT) mask |= CURL_CSELECT_OUT;
        if (revents & POLLERR) mask |= CURL_CSELECT_ERR;
        int running = 0;
        Curl().multi_socket_action(r.transfer_->multi, fd, mask, &running);
        collectFinished(r);
    }

    static int socketFunction(CURL*, curl_socket_t fd, int what, void* userp, void*) {
        auto* t = static_cast<HttpRequest::Transfer*>(userp);
        if (t->tearingDown) return 0;
        auto it = t->watches.find(fd);
        if (what == CURL_POLL_REMOVE) {
            if (it != t->watches.end()) {
                unwatchFd(it->second);
                t->watches.erase(it);
            }
            return 0;
        }
        short events = 0;
        if (what & CURL_POLL_IN) events |= POLLIN;
        if (what & CURL_POLL_OUT) events |= POLLOUT;
        if (it != t->watches.end()) {
            setWatchEvents(it->second, events);
            return 0;
        }
        HttpRequest* owner = t->owner;
        // The watch callback keeps its own reference to the flag, so it can tell that the request
        // is gone without touching it.
        std::shared_ptr<bool> alive = owner->alive_;
        const WatchId id = watchFd(fd, events, [owner, alive, fd](short revents) {
            if (*alive) onSocketEvent(*owner, fd, revents);
        });
        if (id == 0) return -1;
        t->watches[fd] = id;
        return 0;
    }

    static int timerFunction(CURLM*, long timeoutMs, void* userp) {
        auto* t = static_cast<HttpRequest::Transfer*>(userp);
        // libcurl speaks in real milliseconds and waitFor compares with nowMs(), so the span is
        // converted: at a clock scale of 4, 50 ms become 200. A negative time-out cancels the
        // timer.
        t->timerDue = timeoutMs < 0 ? -1 : nowMs() + netdetail::layerMsFromRealMs(timeoutMs);
        return 0;
    }

    // libcurl calls this once the connection, TLS included, is up and just before the request goes
    // out. From here the receive time-out runs.
    static int prereqFunction(void* userp, char*, char*, int, int) {
        auto* t = static_cast<HttpRequest::Transfer*>(userp);
        t->connected = true;
        t->lastActivity = nowMs();
        return CURL_PREREQFUNC_OK;
    }

    static std::size_t headerFunction(char* data, std::size_t size, std::size_t count, void* userp) {
        auto* t = static_cast<HttpRequest::Transfer*>(userp);
        const std::size_t n = size * count;
        t->anyBytes = true;
        t->lastActivity = nowMs();
        // One call brings one header line, so a line end alone marks the end of a header block.
        const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
        if (blank) {
            long code = 0;
            Curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 200 || code < 100) {  // 1xx answers are interim
                t->headersDone = true;
                t->owner->status_ = code;
            }
        }
        return n;
    }

    static std::size_t writeFunction(char* data, std::size_t size, std::size_t count, void* userp) {
        auto* t = static_cast<HttpRequest::Transfer*>(userp);
        HttpRequest& r = *t->owner;
        const std::size_t n = size * count;
        t->anyBytes = true;
        t->lastActivity = nowMs();
        if (!t->headersDone) {
            long code = 0;
            Curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            t->headersDone = true;
            r.status_ = code;
        }
        // received_ stays at or below the limit, so the subtraction cannot wrap. With a limit of
        // 100 and 90 received, 10 more bytes pass and 11 fail.
        if (n > r.options_.maxBodyBytes - r.received_) {
            t->tooLarge = true;
            return 0;  // fails the transfer
        }
        r.received_ += n;
        r.body_.append(std::string_view(data, n));
        return n;
    }
};

namespace {

// False when libcurl could not be loaded.
bool initCurlOnce() {
    if (!Curl().loaded) return false;
    static std::once_flag once;
    std::call_once(once, [] { Curl().global_init(CURL_GLOBAL_DEFAULT); });
    return true;
}

// prefix must be in lower case, since only s is folded; the folding covers A to Z and does not
// depend on the locale.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The URL as the log may show it: no user name or password, no query, no fragment.
std::string urlForLog(const std::string& url) {
    std::string s = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = s.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t pathStart = s.find('/', hostStart);
        // The last '@' before the path ends the user part, so a password that contains one goes
        // completely, while an '@' in the path stays. With the host part starting at index 7 and
        // the '@' at 10, four characters are erased from index 7.
        const std::size_t at = s.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
        if (at != std::string::npos && at >= hostStart) s.erase(hostStart, at + 1 - hostStart);
    }
    return s;
}

}  // namespace

HttpRequest::HttpRequest() : alive_(std::make_shared<bool>(true)) {}

// The flag falls first, so waits and watch callbacks further up the stack see the request as gone
// and leave its members alone.
HttpRequest::~HttpRequest() {
    *alive_ = false;
    transfer_.reset();
}

// Keeps url_, logUrl_ and options_: startAttempt calls this before every attempt and then builds
// the next transfer from them.
void HttpRequest::close() {
    transfer_.reset();
    status_ = 0;
    body_.clear();
    received_ = 0;
    finished_ = false;
    error_.clear();
}

void HttpRequest::fail(const std::string& what) { error_ = "HTTP GET " + logUrl_ + " failed: " + what; }

bool HttpRequest::open(const std::string& url, const HttpOptions& options) {
    close();
    url_ = url;
    logUrl_ = urlForLog(url);
    options_ = options;
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
        fail("only http and https addresses are fetched");
        finished_ = true;
        return false;
    }
    if (!initCurlOnce()) {
        fail("the HTTP library could not be loaded: " + Curl().error);
        finished_ = true;
        return false;
    }
    const int attempts = 1 + std::max(0, options_.retries);
    const auto alive = alive_;
    for (int attempt = 1;; ++attempt) {
        if (!startAttempt()) return false;
        // True also when the attempt failed, since finished_ satisfies the condition; headersDone
        // tells an answer from a failure.
        const bool waited = waitFor(&HttpRequest::headersOrFinished);
        if (!*alive) return false;
        if (!waited || !transfer_) return false;
        if (transfer_->headersDone) return true;
        // Failed before any answer: only a failed connection or one dropped
        // before the first byte of an answer is tried again.
        const Transfer& t = *transfer_;
        // One code stands for several time-outs, so the flags tell them apart: before
        // prereqFunction ran, the connection took too long and is tried again; silence after
        // connecting is not.
        const bool connectFailed = t.result == CURLE_COULDNT_CONNECT ||
                                   (t.result == CURLE_OPERATION_TIMEDOUT && !t.connected && !t.receiveTimedOut);
        const bool droppedEarly = !t.anyBytes && (t.result == CURLE_GOT_NOTHING || t.result == CURLE_SEND_ERROR ||
                                                  t.result == CURLE_RECV_ERROR);
        if (t.interrupted || !(connectFailed || droppedEarly) || attempt >= attempts) {
            transfer_.reset();
            return false;
        }
    }
}

bool HttpRequest::startAttempt() {
    close();

    auto t = std::make_unique<Transfer>();
    t->owner = this;
    t->multi = Curl().multi_init();
    t->easy = Curl().easy_init();
    if (!t->multi || !t->easy) {
        fail("the transfer could not be set up");
        finished_ = true;
        return false;
    }
    t->headers = Curl().slist_append(t->headers, "Cache-Control: no-cache");
    t->headers = Curl().slist_append(t->headers, "Pragma: no-cache");
    CURL* e = t->easy;
    // libcurl copies string options, but keeps the header list, the error buffer and the callback
    // data as pointers, so all three must last as long as the easy handle.
    Curl().easy_setopt(e, CURLOPT_URL, url_.c_str());
    Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    Curl().easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    // At least 1, because libcurl takes 0 as its own default of 300 seconds.
    Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, options_.connectTimeoutMs)));
    if (!options_.userAgent.empty()) Curl().easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    Curl().easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    Curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    Curl().easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpCallbacks::prereqFunction);
    Curl().easy_setopt(e, CURLOPT_PREREQDATA, t.get());
    Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpCallbacks::headerFunction);
    Curl().easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpCallbacks::writeFunction);
    Curl().easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    Curl().multi_setopt(t->multi, CURLMOPT_SOCKETFUNCTION, &HttpCallbacks::socketFunction);
    Curl().multi_setopt(t->multi, CURLMOPT_SOCKETDATA, t.get());
    Curl().multi_setopt(t->multi, CURLMOPT_TIMERFUNCTION, &HttpCallbacks::timerFunction);
    Curl().multi_setopt(t->multi, CURLMOPT_TIMERDATA, t.get());
    transfer_ = std::move(t);
    // Adding the handle sends nothing yet: libcurl asks for a timer through timerFunction, and
    // waitFor starts the transfer when it fires that timer.
    if (Curl().multi_add_handle(transfer_->multi, transfer_->easy) != CURLM_OK) {
        fail("the transfer could not be started");
        finished_ = true;
        return false;
    }
    return true;
}

bool HttpRequest::headersOrFinished() const { return finished_ || (transfer_ && transfer_->headersDone); }

bool HttpRequest::lineOrFinished() const { return finished_ || body_.hasLine(); }

// Ends the transfer once; later calls change nothing, so the first outcome stands. transfer_
// itself stays, since open() still reads its result and flags.
void HttpRequest::finishTransfer(int curlCode) {
    if (finished_ || !transfer_) return;
    finished_ = true;
    Transfer& t = *transfer_;
    t.result = curlCode;
    t.timerDue = -1;
    if (curlCode != CURLE_OK) {
        std::string what;
        // The request's own reasons come before libcurl's code, which is less exact: a body over
        // the limit, for example, arrives here as a plain write error.
        if (t.interrupted) {
            what = "interrupted because the program is closing";
        } else if (t.tooLarge) {
            what = "the answer is longer than " + std::to_string(options_.maxBodyBytes) + " bytes";
        } else if (t.receiveTimedOut) {
            what = "no data from the server for " + std::to_string(options_.receiveTimeoutMs) + " ms";
        } else {
            what = Curl().easy_strerror(static_cast<CURLcode>(curlCode));
            if (t.errorBuffer[0]) what += std::string(" (") + t.errorBuffer + ")";
        }
        fail(what);
    }
    // The connection goes now: nothing more is read or watched.
    Curl().multi_remove_handle(t.multi, t.easy);
}

// Returns true as soon as the condition holds, false when the request was destroyed or closed. A
// failure or a quit goes through finishTransfer, which sets finished_ and so makes the condition
// true on the next round.
bool HttpRequest::waitFor(bool (HttpRequest::*condition)() const) {
    const auto alive = alive_;
    for (;;) {
        if ((this->*condition)()) return true;
        if (!transfer_) return false;
        Transfer& t = *transfer_;
        const std::int64_t now = nowMs();
        if (t.timerDue >= 0 && now >= t.timerDue) {
            // Cleared before the call, because libcurl may set the next timer through
            // timerFunction during it.
            t.timerDue = -1;
            int running = 0;
            Curl().multi_socket_action(t.multi, CURL_SOCKET_TIMEOUT, 0, &running);
            HttpCallbacks::collectFinished(*this);
            continue;
        }
        // Counts from the last activity: with 12000 ms and bytes at 5000 it falls due at 17000,
        // and each new piece moves it on.
        const std::int64_t receiveDue = t.connected ? t.lastActivity + options_.receiveTimeoutMs : -1;
        if (receiveDue >= 0 && now >= receiveDue) {
            t.receiveTimedOut = true;
            finishTransfer(CURLE_OPERATION_TIMEDOUT);
            continue;
        }
        // Wake for curl's timer, the receive time-out, and at least once a
        // second whatever happens.
        std::int64_t wake = now + 1000;
        if (t.timerDue >= 0) wake = std::min(wake, t.timerDue);
        if (receiveDue >= 0) wake = std::min(wake, receiveDue);
        auto done = [&] { return !*alive || (this->*condition)(); };
        const PumpResult r = netdetail::pumpWhileWaiting(done, std::max<std::int64_t>(wake - now, 0));
        if (!*alive) return false;
        // transfer_ is asked for again because a callback may have closed the request while the
        // loop ran; t may be dangling by now.
        if (r == PumpResult::Quit && !(this->*condition)() && transfer_) {
            transfer_->interrupted = true;
            finishTransfer(CURLE_ABORTED_BY_CALLBACK);
        }
    }
}

HttpRequest::Read HttpRequest::readLine(std::string& line) {
    const auto alive = alive_;
    for (;;) {
        // Lines already here go out first, even if the transfer has failed since; the error
        // follows when they are used up.
        if (body_.takeLine(line)) return Read::Line;
        if (finished_) {
            if (!error_.empty()) return Read::Error;
            return body_.takeRest(line) ? Read::Line : Read::End;
        }
        if (!transfer_) {
            error_ = "HTTP: no request is open";
            return Read::Error;
        }
        if (!waitFor(&HttpRequest::lineOrFinished)) {
            if (!*alive) return Read::Error;
            // close() during the wait emptied error_. A text is needed here, because the next
            // round would take an empty one for a complete body.
            if (error_.empty()) fail("the transfer stopped");
            finished_ = true;
        }
    }
}

}  // namespace plat
