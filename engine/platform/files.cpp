// File access for the engine's readers: regular files opened read-only without sharing.
// "Without sharing" is an exclusive advisory lock (flock) held for as long as the handle is
// open; flock locks belong to the open file description, so a second open of the same file
// fails even inside this process.
#include "engine/platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

namespace krel::plat {

bool FileExists(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int32_t OpenFileExclusive(const char* path) {
    if (!path || !*path) return -1;
    // Non-blocking so that a FIFO given as a file name cannot stall the open.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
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

bool DirectoryWritable(const char* dir) {
    struct stat st {};
    return dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
           access(dir, W_OK | X_OK) == 0;
}

const char* EnvironmentValue(const char* name) {
    return std::getenv(name);
}

} // namespace krel::plat
