/*
 * Keeps named secrets either in process memory or in the desktop's secret service, reached through
 * libsecret. The desktop store first probes the session bus over a plain D-Bus connection and
 * remembers the answer; only when a service was found does a call go on to libsecret. The probe
 * and each libsecret call run on a detached helper thread whose job record is shared with the
 * caller, who waits for a limited time and then cancels. Copies of secrets are overwritten at
 * several points along this path.
 */
#include "platform/sys/secrets.h"

#include "platform/sys/syslog.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libsecret/secret.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace plat {

void wipeSecret(std::string& s) {
    if (!s.empty()) ::explicit_bzero(s.data(), s.size());
    s.clear();
}

MemorySecretStore::~MemorySecretStore() {
    for (auto& [_, s] : secrets_) wipeSecret(s);
}

SecretStore::Result MemorySecretStore::store(std::string_view name, std::string_view secret) {
    std::lock_guard<std::mutex> lock(m_);
    std::string& slot = secrets_[std::string(name)];
    // The old secret is overwritten before the new one is assigned: a longer one may need a new
    // buffer, and the old buffer would go back to the allocator with its characters still in it.
    wipeSecret(slot);
    slot.assign(secret);
    return Result::Ok;
}

// A null `secret` asks only whether the name is known; on NotFound the caller's string is left as
// it was.
SecretStore::Result MemorySecretStore::lookup(std::string_view name, std::string* secret) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = secrets_.find(std::string(name));
    if (it == secrets_.end()) return Result::NotFound;
    if (secret) *secret = it->second;
    return Result::Ok;
}

SecretStore::Result MemorySecretStore::remove(std::string_view name) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = secrets_.find(std::string(name));
    if (it == secrets_.end()) return Result::NotFound;
    wipeSecret(it->second);
    secrets_.erase(it);
    return Result::Ok;
}

namespace {

using Result = SecretStore::Result;

// Lookup and clear match on the schema name as well as on the "name" attribute, so changing either
// hides items stored before. The null entry ends the attribute list, and static storage keeps the
// pointer valid after return.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.orvalis.Secret",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// Work handed to a helper thread, so that a service that does not answer cannot hold up
// the caller: the caller stops waiting after the time-out and cancels the work.
struct Job {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Result result = Result::Unavailable;
    std::string value;
    GCancellable* cancel = g_cancellable_new();
    ~Job() {
        wipeSecret(value);
        g_object_unref(cancel);
    }
};

using Work = std::function<Result(GCancellable*, std::string* value)>;

// On a time-out the result is Unavailable and `value` is untouched. The shared_ptr lets the helper
// outlive this call: with a 5 s limit and a helper that finishes after 8 s, the caller returns at
// 5 s and the late result goes into a job nobody reads.
Result runBounded(Work work, std::chrono::milliseconds timeout, std::string* value) {
    auto job = std::make_shared<Job>();
    std::thread([job, work = std::move(work)]() mutable {
        std::string v;
        // Done without the lock, so the caller's timed wait can expire while the service is still
        // busy.
        Result r = work(job->cancel, &v);
        work = nullptr;  // drops the copies of names and secrets the work held
        std::lock_guard<std::mutex> lock(job->m);
        job->result = r;
        job->value = std::move(v);
        wipeSecret(v);
        job->done = true;
        job->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(job->m);
    if (!job->cv.wait_for(lock, timeout, [&] { return job->done; })) {
        g_cancellable_cancel(job->cancel);
        sysLog("Secret service did not answer in time");
        return Result::Unavailable;
    }
    if (value) *value = job->value;
    return job->result;
}

// The session bus address as GLib would find it, but never one that starts a bus.
std::optional<std::string> sessionBusAddress() {
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env) return std::string(env);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    // With XDG_RUNTIME_DIR=/run/user/1000 the result is unix:path=/run/user/1000/bus, provided a
    // socket exists there. Giving up here, rather than asking GLib for its default, is what keeps
    // a bus from being launched.
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

// Reports a failure, unless the caller already gave up waiting (and reported that).
bool logError(const char* what, GError* err, GCancellable* cancel) {
    if (!g_cancellable_is_cancelled(cancel)) {
        sysLog(std::string("Secret service: ") + what + (err ? std::string(": ") + err->message : std::string()));
    }
    // `err` belongs to this function: callers must not read or free it after the call.
    if (err) g_error_free(err);
    return false;
}

// Whether a secret service runs on the session bus or can be started by it.
Result probe(GCancellable* cancel, int timeoutMs) {
    auto address = sessionBusAddress();
    if (!address) return Result::Unavailable;
    GError* err = nullptr;
    // A private connection rather than GLib's shared one, so closing it below disturbs no other
    // user of the bus in this process.
    GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel, &err);
    if (!conn) {
        logError("no session bus", err, cancel);
        return Result::Unavailable;
    }
    // The calls share `err`, and GLib requires it to be null on entry, hence the g_clear_error
    // after a failed call.
    auto call = [&](const char* method, GVariant* args, const char* type) {
        return g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(type),
                                           G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancel, &err);
    };
    bool found = false;
    if (GVariant* r = call("NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), "(b)")) {
        gboolean owned = FALSE;
        g_variant_get(r, "(b)", &owned);
        found = owned;
        g_variant_unref(r);
    } else {
        g_clear_error(&err);
    }
    if (!found) {
        // A service that is not running still counts if the bus can start it on request.
        if (GVariant* r = call("ListActivatableNames", nullptr, "(as)")) {
            GVariantIter* it = nullptr;
            const gchar* name = nullptr;
            g_variant_get(r, "(as)", &it);
            while (g_variant_iter_loop(it, "&s", &name)) {
                if (std::strcmp(name, "org.freedesktop.secrets") == 0) found = true;
            }
            g_variant_iter_free(it);
            g_variant_unref(r);
        } else {
            g_clear_error(&err);
        }
    }
    g_dbus_connection_close_sync(conn, nullptr, nullptr);
    g_object_unref(conn);
    return found ? Result::Ok : Result::Unavailable;
}

class DesktopSecretStore final : public SecretStore {
public:
    explicit DesktopSecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    Result store(std::string_view name, std::string_view secret) override {
        // libsecret takes the text as a C string and would keep only what comes before the first
        // NUL, so such a secret is refused instead of being cut.
        if (secret.find('\0') != std::string_view::npos) return Result::Failed;
        std::string key(name), text(secret);
        Result r = run([key, text](GCancellable* c, std::string*) mutable {
            GError* err = nullptr;
            std::string label = "Orvalis " + key;
            gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     text.c_str(), c, &err, "name", key.c_str(), nullptr);
            wipeSecret(text);
            if (!ok) return logError("not stored", err, c), Result::Failed;
            return Result::Ok;
        });
        wipeSecret(text);
        return r;
    }

    Result lookup(std::string_view name, std::string* secret) override {
        std::string key(name);
        std::string value;
        Result r = run(
            [key](GCancellable* c, std::string* out) {
                GError* err = nullptr;
                gchar* pw = secret_password_lookup_sync(schema(), c, &err, "name", key.c_str(), nullptr);
                // A null password without an error means that no item matched, so the error has to
                // be tested first.
                if (err) return logError("lookup failed", err, c), Result::Failed;
                if (!pw) return Result::NotFound;
                *out = pw;
                secret_password_free(pw);
                return Result::Ok;
            },
            &value);
        if (r == Result::Ok && secret) *secret = value;
        wipeSecret(value);
        return r;
    }

    Result remove(std::string_view name) override {
        std::string key(name);
        return run([key](GCancellable* c, std::string*) {
            GError* err = nullptr;
            gboolean removed = secret_password_clear_sync(schema(), c, &err, "name", key.c_str(), nullptr);
            if (err) return logError("not removed", err, c), Result::Failed;
            return removed ? Result::Ok : Result::NotFound;
        });
    }

private:
    // m_ is held during the probe, so simultaneous first calls wait for one probe instead of
    // starting several. It is released before the work itself, which lets calls overlap. The first
    // call can take nearly twice the time-out, once for the probe and once for its work.
    Result run(Work work, std::string* value = nullptr) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!available_) {
                int ms = static_cast<int>(timeout_.count());
                available_ = runBounded([ms](GCancellable* c, std::string*) { return probe(c, ms); }, timeout_,
                                        nullptr) == Result::Ok;
                if (!*available_) sysLog("No secret service answers; secrets are not kept");
            }
            if (!*available_) return Result::Unavailable;
        }
        return runBounded(std::move(work), timeout_, value);
    }

    std::chrono::milliseconds timeout_;
    std::mutex m_;
    // Empty until the first call has probed; after that the answer, yes or no, holds for the life
    // of the store.
    std::optional<bool> available_;
};

}  // namespace

std::unique_ptr<SecretStore> makeDesktopSecretStore(std::chrono::milliseconds timeout) {
    return std::make_unique<DesktopSecretStore>(timeout);
}

SecretStore& secretStore() {
    // The environment is read once, at the first call; C++ runs this initialiser a single time
    // even when threads race to it.
    static std::unique_ptr<SecretStore> store = [] {
        const char* kind = std::getenv("ORVALIS_SECRETS");
        if (kind && std::string(kind) == "memory") return std::unique_ptr<SecretStore>(new MemorySecretStore());
        return makeDesktopSecretStore();
    }();
    return *store;
}

}  // namespace plat
