#pragma once
// HTTP GET inside the event loop (one thread): the transfer runs on the
// loop's descriptor watching, and every wait pumps the loop, so windows,
// timers and sockets keep running while a download waits.
//
// Each request goes to the server: no cache is consulted and the server is
// asked not to answer from one. Only http and https; redirects are not
// followed (a 3xx answer comes back as its status). The system's proxy
// settings from the environment apply.
//
// A failure comes back as an error with a message for the log that names
// the server and path but never the query (queries may carry a digest of
// the player's password).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/line_buffer.h"

namespace plat {

struct HttpOptions {
    // Longest wait for the connection to stand.
    int connectTimeoutMs = 12000;
    // Longest wait for the next bytes once connected (headers or body).
    int receiveTimeoutMs = 12000;
    // Further attempts after a failure to connect, or a connection dropped
    // before any answer came.
    int retries = 1;
    std::string userAgent;
    // A body longer than this fails the request; nothing grows without bound.
    std::size_t maxBodyBytes = 16u << 20;
};

class HttpRequest {
public:
    enum class Read { Line, End, Error };

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sends a GET for url and pumps until the status line and headers have
    // come. True when the server answered, with any status (the caller
    // judges it); false with error() when it could not be reached, dropped
    // the connection or timed out after all retries, or the URL is not an
    // http or https one. Opening again first drops the earlier request.
    bool open(const std::string& url, const HttpOptions& options = {});

    // The answer's status code (200, 404, ...), 0 before an answer.
    long status() const { return status_; }
    bool succeeded() const { return status_ >= 200 && status_ <= 299; }

    // The next line of the body without its line end ("\n" or "\r\n"); the
    // last line may lack one. Pumps while the next line is still on its way.
    // End after the last line; Error with error() when the transfer broke,
    // timed out or grew too long (a partial last line is not handed out).
    Read readLine(std::string& line);

    // What failed, for the log; empty while nothing failed.
    const std::string& error() const { return error_; }

    // Drops the transfer and its connection.
    void close();

private:
    struct Transfer;
    bool startAttempt();
    bool waitFor(bool (HttpRequest::*condition)() const);
    bool headersOrFinished() const;
    bool lineOrFinished() const;
    void finishTransfer(int curlCode);
    void fail(const std::string& what);

    HttpOptions options_;
    std::string url_;
    std::string logUrl_;  // url_ without its query
    std::unique_ptr<Transfer> transfer_;
    long status_ = 0;
    LineBuffer body_;
    std::size_t received_ = 0;
    bool finished_ = false;
    std::string error_;
    std::shared_ptr<bool> alive_;

    friend struct HttpCallbacks;
};

}  // namespace plat
