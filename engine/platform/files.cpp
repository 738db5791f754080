// File access for the engine's readers: regular files opened read-only without sharing.
// "Without sharing" is an exclusive advisory lock (flock) held for as long as the handle is
// open; flock locks belong to the open file description, so a second open of the same file
// fails even inside this process.
#include "engine/platform/platform.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

namespace krel::plat {
namespace {

// The system's text for an error number, starting in lower case ("permission denied").
std::string ErrorText(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
    return text;
}

} // namespace

bool FileExists(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int32_t OpenFileExclusive(const char* path, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return -1;
    };
    if (!path || !*path) return fail("no file name");
    // Non-blocking so that a FIFO given as a file name cannot stall the open.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(ErrorText(errno));
    struct stat st;
    std::string refused;
    if (fstat(fd, &st) != 0)
        refused = ErrorText(errno);
    else if (!S_ISREG(st.st_mode))
        refused = "not a regular file";
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        refused = errno == EWOULDBLOCK ? "in use: another open holds it" : ErrorText(errno);
    if (!refused.empty()) {
        close(fd);
        return fail(std::move(refused));
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int64_t FileSize(int32_t handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return -1;
    return int64_t(st.st_size);
}

size_t ReadFileAt(int32_t handle, uint64_t offset, void* buffer, size_t size) {
    if (handle < 0 || !buffer || offset > uint64_t(std::numeric_limits<off_t>::max())) return 0;
    size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < size) {
        const uint64_t at = offset + done;
        if (at > uint64_t(std::numeric_limits<off_t>::max())) break;
        const ssize_t n = pread(handle, out + done, size - done, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

bool ReadWholeFile(int32_t handle, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    const int64_t size = FileSize(handle);
    if (size < 0) return false;
    const size_t want = uint64_t(size) < maxBytes ? size_t(size) : maxBytes;
    try {
        out.resize(want);
    } catch (...) {
        return false;
    }
    // A file that shrank meanwhile keeps what could be read.
    out.resize(ReadFileAt(handle, 0, out.data(), want));
    return true;
}

void CloseFile(int32_t handle) {
    if (handle < 0) return;
    flock(handle, LOCK_UN);
    close(handle);
}

std::string NameDifferingInCase(const char* path) {
    if (!path || !*path) return std::string();
    const std::string full(path);
    const size_t cut = full.rfind('/');
    const std::string dir = cut == std::string::npos ? "." : full.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
    if (name.empty()) return std::string();
    DIR* d = opendir(dir.c_str());
    if (!d) return std::string();
    std::string found;
    while (const dirent* e = readdir(d)) {
        if (e->d_name != name && strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

bool DirectoryWritable(const char* dir) {
    struct stat st {};
    return dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(dir, W_OK | X_OK) == 0;
}

const char* EnvironmentValue(const char* name) {
    return std::getenv(name);
}

} // namespace krel::plat
