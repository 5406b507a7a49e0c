/*
 * Maps absolute system paths to host paths under one process-wide root, and touches or reads files
 * on the host. PlatformTouchSystemFile maps its path, makes the parent folders, then opens the
 * file and renews its times; PlatformReadTextFile expects a path that is already mapped. The root
 * has no lock, so set it before other threads use paths.
 */
#include "platform/system_paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

std::string& Root() {
    // Built on first use, so the root is ready even for a call made during static initialisation.
    static std::string root = "/";
    return root;
}

bool HasDotDot(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Whole components are compared: "/a/../b" is caught, while "/a/..b" passes.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

bool MakeFolders(const std::string& folder, std::string* error) {
    std::string partial;
    size_t pos = 0;
    while (pos < folder.size()) {
        // Searching from pos + 1 steps over the slash at pos, so "/a/b" makes "/a" and then
        // "/a/b".
        size_t next = folder.find('/', pos + 1);
        if (next == std::string::npos) next = folder.size();
        partial = folder.substr(0, next);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot make folder " + partial + ": " + std::strerror(errno);
            return false;
        }
        pos = next;
    }
    return true;
}

}  // namespace

void PlatformSetSystemRoot(const std::string& root) { Root() = root.empty() ? "/" : root; }

const std::string& PlatformGetSystemRoot() { return Root(); }

std::string PlatformSystemPath(const std::string& path) {
    if (path.empty() || path[0] != '/' || HasDotDot(path)) return std::string();
    const std::string& root = Root();
    if (root == "/") return path;
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + path;
}

bool PlatformTouchSystemFile(const std::string& path, std::string* error) {
    std::string host = PlatformSystemPath(path);
    if (host.empty()) {
        *error = "refused system path " + path;
        return false;
    }
    size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(host.substr(0, slash), error)) return false;
    // Without O_TRUNC an existing file keeps its contents.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + host + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    // Opening an existing file does not renew its times, so they are set to now here.
    if (utime(host.c_str(), nullptr) != 0) {
        *error = "cannot touch " + host + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PlatformReadTextFile(const std::string& hostPath, std::string* text, size_t limit) {
    text->clear();
    if (hostPath.empty()) return false;
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    while (text->size() < limit) {
        // Caps the last read so the text never passes limit: with 5000 the reads ask for at most
        // 4096 and then 904 bytes.
        const size_t want = limit - text->size() < sizeof buffer ? limit - text->size() : sizeof buffer;
        const ssize_t got = read(fd, buffer, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}
