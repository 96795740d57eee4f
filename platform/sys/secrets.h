#pragma once
// Keeping secrets (the local-login password) outside the settings files: in the desktop's
// secret service when one answers, else nowhere, and the caller is told so. Nothing here
// logs, prints or writes a secret.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

class SecretStore {
public:
    enum class Result {
        Ok,
        NotFound,
        Unavailable,  // no secret service answers: nothing was kept or found
        Failed,       // the service answered with an error
    };
    virtual ~SecretStore() = default;
    virtual Result store(std::string_view name, std::string_view secret) = 0;
    virtual Result lookup(std::string_view name, std::string* secret) = 0;
    virtual Result remove(std::string_view name) = 0;
};

// Keeps secrets in this process only (tests).
class MemorySecretStore final : public SecretStore {
public:
    ~MemorySecretStore() override;
    Result store(std::string_view name, std::string_view secret) override;
    Result lookup(std::string_view name, std::string* secret) override;
    Result remove(std::string_view name) override;

private:
    std::mutex m_;
    std::map<std::string, std::string> secrets_;
};

// The desktop secret service over the session bus. Each call gives up after `timeout`
// (Unavailable); without a session bus, or with no secret service on it, calls give
// Unavailable at once. The bus is never started on demand.
std::unique_ptr<SecretStore> makeDesktopSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The process-wide store: the in-memory one when ORVALIS_SECRETS=memory, else the desktop's.
SecretStore& secretStore();

// Overwrites a string's characters before it is dropped.
void wipeSecret(std::string& s);

}  // namespace plat
