// Prints, for image files of ordinary and hostile sizes, what krelAddTexture gives, its
// estimated peak memory (the figure it checks against its limit) and the peak it really
// reached, with its time. Each load runs in a process of its own so that each peak is its own.
// Not a test: figures to check the estimate and the limit against.
// Usage: krel_bench_image_load   (needs a display, e.g. under xvfb-run)
#include "engine/resources/image_files.h"
#include "kestrel.h"

#include <GL/gl.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    const char* name; // file name; the extension chooses the reader
    int32_t width, height;
    uint16_t bits;
    int tail;   // bytes after the header; -1: every pixel stored
    bool devIL; // read through DevIL
    bool mipmaps;
};

const Case kCases[] = {
    {"2000 x 2000 RGB", "a.bmp", 2000, 2000, 24, -1, false, false},
    {"2000 x 2000 RGB, mipmaps", "a.bmp", 2000, 2000, 24, -1, false, true},
    {"4096 x 4096 RGBA", "b.bmp", 4096, 4096, 32, -1, false, false},
    {"4096 x 4096 RGBA, mipmaps", "b.bmp", 4096, 4096, 32, -1, false, true},
    {"4096 x 4096 RGBA, DevIL, mipmaps", "b.bmp", 4096, 4096, 32, -1, true, true},
    {"6000 x 4000 RGB, scaled", "c.bmp", 6000, 4000, 24, -1, false, false},
    {"6000 x 4000 RGB, mipmaps", "c.bmp", 6000, 4000, 24, -1, false, true},
    {"6000 x 4000 RGB, DevIL, scaled", "c.bmp", 6000, 4000, 24, -1, true, false},
    {"8192 x 4096 RGB, scaled", "d.bmp", 8192, 4096, 24, -1, false, false},
    {"8192 x 8192 RGB, scaled", "e.bmp", 8192, 8192, 24, -1, false, false},
    {"55-byte BMP, 9000 x 9900", "h1.bmp", 9000, 9900, 24, 1, false, false},
    {"58-byte BMP, 1 x 67108864, mipmaps", "h2.bmp", 1, 67108864, 24, 4, false, true},
    {"62-byte BMP, 2^31 pixels, DevIL", "h3.bmp", 32768, 65536, 32, 8, true, false},
    {"19-byte TGA, 65535 x 65535, DevIL", "h4.tga", 65535, 65535, 24, 1, true, true},
};

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Writes the case's file: a BMP or a TGA header, then all rows or a few bytes.
bool WriteFile(const Case& c, const std::string& path) {
    std::vector<uint8_t> head;
    const bool tga = path.size() > 4 && path.substr(path.size() - 4) == ".tga";
    if (tga) {
        head.assign(18, 0);
        head[2] = 2;
        Put(head, 12, uint32_t(c.width), 2);
        Put(head, 14, uint32_t(c.height), 2);
        head[16] = uint8_t(c.bits);
    } else {
        head.assign(54, 0);
        head[0] = 'B';
        head[1] = 'M';
        Put(head, 10, 54, 4);
        Put(head, 14, 40, 4);
        Put(head, 18, uint32_t(c.width), 4);
        Put(head, 22, uint32_t(c.height), 4);
        Put(head, 26, 1, 2);
        Put(head, 28, c.bits, 2);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    if (c.tail >= 0) {
        out.write(std::string(size_t(c.tail), '\0').data(), c.tail);
        return bool(out);
    }
    const size_t row = (size_t(c.width) * c.bits / 8 + 3) & ~size_t(3);
    std::vector<char> bytes(row);
    std::mt19937 random(7);
    for (int32_t y = 0; y < c.height; ++y) {
        for (char& b : bytes)
            b = char(random());
        out.write(bytes.data(), std::streamsize(row));
    }
    return bool(out);
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs one load in this (child) process and prints its line.
int RunCase(const Case& c, const std::string& path) {
    krelInit(optNoLog | (c.devIL ? optDevIL : 0), nullptr, 0, 0, 64, 64, "image load bench", 0);
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const unsigned bytesPerPixel = c.bits == 32 ? 4 : 3;
    const uint64_t fileBytes = std::filesystem::file_size(path);
    const uint64_t estimate = krel::images::LoadPeakBytes(
        uint32_t(c.width), uint32_t(c.height), bytesPerPixel,
        c.devIL ? uint64_t(c.width) * uint64_t(c.height) * c.bits / 8 : fileBytes, c.mipmaps,
        uint32_t(maxSide));
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    PTexture t = krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, c.mipmaps);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKiB();
    std::printf("%-38s %10llu %-8s %9.0f %9.0f %9.1f\n", c.what,
                static_cast<unsigned long long>(fileBytes), t ? "texture" : "nil",
                double(estimate) / (1 << 20), double(peak - before) / 1024, ms);
    std::fflush(stdout);
    krelDestroy();
    return 0;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("krel_image_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("limit: %llu MiB estimated peak per load\n",
                static_cast<unsigned long long>(krel::images::kMaxLoadBytes >> 20));
    std::printf("%-38s %10s %-8s %9s %9s %9s\n", "file", "bytes", "result", "est. MiB", "peak MiB",
                "ms");
    std::string written;
    for (const Case& c : kCases) {
        const std::string path = (dir / c.name).string();
        if (written != c.name && !WriteFile(c, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        written = c.name;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) _exit(RunCase(c, path));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-38s ended abnormally (status %d)\n", c.what, status);
    }
    fs::remove_all(dir);
    return 0;
}
