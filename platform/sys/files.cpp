/*
 * Replaces and loads whole files with plain POSIX calls. A write goes to a temporary file beside
 * the target, is synced and closed, and only then renamed over it, so a reader sees either the old
 * bytes or the new ones. Failures after the temporary file exists remove it, then pass through one
 * helper that logs and reports them. Reading sizes its buffer from the file's length but trusts
 * only the bytes that arrive.
 */
#include "platform/sys/files.h"

#include "platform/sys/syslog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {
namespace {

// Returns false so that a caller can report and leave in one statement. The error number is a
// parameter because cleanup calls made before this one may change errno.
bool fail(const fs::path& path, const std::string& what, int err, std::string* error) {
    std::string msg = "Cannot write " + path.string() + ": " + what + ": " + std::strerror(err);
    sysLog(msg);
    if (error) *error = msg;
    return false;
}

}  // namespace

bool writeFileAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
    if (path.empty() || !path.has_filename()) return fail(path, "no file name", EINVAL, error);
    fs::path dir = path.parent_path();
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "a/b.txt" the template is "a/.b.txt.XXXXXX"; mkstemp fills in the X characters in place.
    std::string tmpl = ((dir.empty() ? fs::path(".") : dir) / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(path, "temporary file", errno, error);
    fs::path tmp = tmpl;

    auto abandon = [&](const char* what) {
        // Saved first, since close and unlink may overwrite errno.
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(path, what, err, error);
    };

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // mkstemp creates the file with mode 0600; the mask drops the file type bits and keeps
        // permissions, set-id and sticky bits.
        if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon("permissions");
    }

    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("write");
        }
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon("sync");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail(path, "close", err, error);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail(path, "rename", err, error);
    }
    // Make the rename itself durable; a failure here no longer endangers either copy.
    int dfd = ::open((dir.empty() ? fs::path(".") : dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool writeFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    return writeFileAtomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<std::string> readFile(const fs::path& path, std::uint64_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // One buffer of the file's length (and a byte more, where the end shows), read into in
    // place: growing the text chunk by chunk copied a picture's bytes several times over.
    std::size_t capacity = 65536;
    struct stat st {};
    // Pipes, and files that report length 0 although they have content, as under /proc, keep the
    // 64 KiB starting buffer.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        // For a 10-byte file the buffer is 11: the first read brings 10 bytes, the second has room
        // for one, returns 0 and ends the loop without doubling.
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    }
    std::string out(capacity, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == out.size()) out.resize(out.size() * 2);  // the file grew, or has no length
        ssize_t n = ::read(fd, out.data() + size, out.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        // Checked again on the bytes read, because the file may have grown since fstat or given no
        // length.
        if (size > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    out.resize(size);
    return out;
}

}  // namespace plat
