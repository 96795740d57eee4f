#pragma once
// A lock by name that only one process holds at a time (one running copy of a program).
// It is a lock file in runtimeDir() (or a folder given) held with flock, so it is released when the holder
// ends in any way, and a second holder, in this or another process, is refused.
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
public:
    enum class State { Held, Refused, Failed };

    // Tries once, at once; never waits. The lock file is in runtimeDir(), or in `folder`.
    explicit InstanceLock(std::string_view name);
    InstanceLock(std::string_view name, const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Why the lock could not be taken at all (State::Failed).
    const std::string& error() const { return error_; }
    const std::filesystem::path& file() const { return file_; }

    // While held: one line about the holder (who it is, where it answers) kept in the lock file,
    // for a process refused later to tell whom it met. False when it could not be written.
    bool describeHolder(std::string_view line);
    // Refused: what the holder had written about itself, printable characters only; empty when
    // it had written nothing (yet).
    const std::string& holder() const { return holder_; }

    // The lock file's name for a lock name: letters, digits, '.', '-' and '_' kept, every
    // other character replaced by '_'.
    static std::string fileNameFor(std::string_view name);

private:
    int fd_ = -1;
    State state_ = State::Failed;
    std::string error_;
    std::string holder_;
    std::filesystem::path file_;
};

}  // namespace plat
