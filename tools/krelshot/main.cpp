// krelshot: compares two PNG images, or two directories of captured frames, within a tolerance,
// and writes an image of the differences.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The values rise with severity, and CompareDirectories relies on that order when it keeps the
// largest status of its frames.
constexpr int kExitSame = 0;
constexpr int kExitDifferent = 1;
constexpr int kExitError = 2; // usage error or an image that cannot be read or written

// An image larger than this is refused before its pixels are allocated (1 GiB of RGBA).
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

const char kUsage[] =
    R"(krelshot - compares PNG images within a tolerance

Usage:
  krelshot [OPTIONS] EXPECTED.png ACTUAL.png
  krelshot [OPTIONS] EXPECTED_DIR ACTUAL_DIR
  krelshot --help

Compares two images pixel by pixel, or every *.png of two directories by name (captured frames
such as frame-000010.png). A pixel differs when one of its channels (red, green, blue, alpha)
differs by more than the tolerance. The images match when at most the allowed number of pixels
differ; images of different sizes, and a file that only one directory holds, never match.

Options:
  -t, --tolerance N   per-channel difference that still counts as equal, 0-255 (default 0)
  -p, --pixels N      number of differing pixels allowed (default 0)
  -d, --diff PATH     write the difference image to PATH: differing pixels in red over a dimmed
                      grey copy of the expected image. With directories PATH is a directory and
                      gets one image, named as the frame, per frame that does not match
  -q, --quiet         print only what does not match

Prints, per comparison: the names, the size, the number of differing pixels, the largest channel
difference and the verdict.

Exit status: 0 when everything matches, 1 when something differs, 2 on a usage error or an image
that cannot be read or written.
)";

// The defaults ask for an exact match: no channel may deviate and no pixel may differ. An empty
// diff means that no difference image is built or written.
struct Options {
    int tolerance = 0;
    uint64_t pixels = 0;
    std::string diff;
    bool quiet = false;
};

// Pixels are packed as four bytes each, R, G, B, A, without padding between rows, so rgba holds
// width * height * 4 bytes once an image is loaded.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Uses libpng's simplified API in two steps: the header is read first, so the size can be checked
// before memory is allocated, then the pixels are decoded. On failure why is set and out may be
// partly filled.
bool ReadPng(const std::string& path, Image& out, std::string& why) {
    png_image image;
    // libpng requires the structure to be zeroed, with the version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        why = image.message[0] ? image.message : "not a PNG file";
        return false;
    }
    // Both sides are 32-bit, so the product is taken in 64 bits; 65536 x 65536 would otherwise
    // wrap to 0 and pass the check.
    if (uint64_t(image.width) * image.height > kMaxPixels) {
        // A successful begin leaves decoder state attached to the image, which has to be released
        // when the finish step is not reached.
        png_image_free(&image);
        why = "the image is too large";
        return false;
    }
    // The begin call stored the file's own format here. Replacing it makes libpng convert grey,
    // palette and 16-bit images, so Compare sees one layout whatever the colour type.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    // PNG_IMAGE_SIZE depends on the format, so the buffer can be sized only after the format is
    // set.
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        why = image.message[0] ? image.message : "the image data is damaged";
        png_image_free(&image);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Image& img, std::string& why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = img.width;
    image.height = img.height;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are tightly packed, which is how Image stores
    // them.
    if (!png_image_write_to_file(&image, path.c_str(), 0, img.rgba.data(), 0, nullptr)) {
        why = image.message[0] ? image.message : "cannot write the file";
        return false;
    }
    return true;
}

struct Comparison {
    bool sizesMatch = true;
    uint64_t differing = 0;
    int largest = 0; // largest channel difference
};

// Fills diff only when it is not null and the sizes agree; on a size mismatch it returns early
// with zero counts and diff untouched, so callers must look at sizesMatch first.
Comparison Compare(const Image& a, const Image& b, const Options& o, Image* diff) {
    Comparison c;
    if (a.width != b.width || a.height != b.height) {
        c.sizesMatch = false;
        return c;
    }
    if (diff) {
        diff->width = a.width;
        diff->height = a.height;
        diff->rgba.assign(a.rgba.size(), 0);
    }
    // i is the byte offset of a pixel. Equal dimensions give both buffers the same length, so the
    // same offsets are valid in b.
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
        // Differences within the tolerance count here too: with tolerance 5 and a worst difference
        // of 3, largest is 3 while differing stays 0.
        c.largest = std::max(c.largest, worst);
        // The comparison is strict: with tolerance 2, a difference of 2 is equal and 3 differs.
        const bool differs = worst > o.tolerance;
        if (differs) ++c.differing;
        if (diff) {
            uint8_t* d = &diff->rgba[i];
            if (differs) {
                d[0] = 255, d[1] = 0, d[2] = 0;
            } else {
                // Rec. 601 luma of the expected pixel, dimmed to a third.
                const int luma =
                    (299 * a.rgba[i] + 587 * a.rgba[i + 1] + 114 * a.rgba[i + 2]) / 1000;
                // For (100, 150, 200) luma is 140750 / 1000 = 140, and the stored grey is 46.
                // White gives 85, so the background stays dark beside the red.
                d[0] = d[1] = d[2] = uint8_t(luma / 3);
            }
            // Opaque even where the expected pixel is transparent, so that differences there
            // remain visible.
            d[3] = 255;
        }
    }
    return c;
}

bool Matches(const Comparison& c, const Options& o) {
    return c.sizesMatch && c.differing <= o.pixels;
}

// Compares two files; prints one line. Returns an exit status.
int CompareFiles(const std::string& expected, const std::string& actual,
                 const std::string& diffPath, const Options& o) {
    Image a, b;
    std::string why;
    if (!ReadPng(expected, a, why)) {
        std::fprintf(stderr, "krelshot: %s: %s\n", expected.c_str(), why.c_str());
        return kExitError;
    }
    if (!ReadPng(actual, b, why)) {
        std::fprintf(stderr, "krelshot: %s: %s\n", actual.c_str(), why.c_str());
        return kExitError;
    }
    Image diff;
    // Without a path a null pointer goes in, which spares Compare the work of building the image.
    const Comparison c = Compare(a, b, o, diffPath.empty() ? nullptr : &diff);
    const bool match = Matches(c, o);
    if (!c.sizesMatch) {
        // Printed in quiet mode as well, since differing sizes never match.
        std::printf("%s vs %s: sizes differ (%ux%u against %ux%u): DIFFERENT\n", expected.c_str(),
                    actual.c_str(), a.width, a.height, b.width, b.height);
    } else if (!match || !o.quiet) {
        std::printf("%s vs %s: %ux%u, %llu pixels differ (largest channel difference %d; "
                    "tolerance %d, %llu allowed): %s\n",
                    expected.c_str(), actual.c_str(), a.width, a.height,
                    (unsigned long long)c.differing, c.largest, o.tolerance,
                    (unsigned long long)o.pixels, match ? "match" : "DIFFERENT");
    }
    // The sizes are checked because Compare leaves diff empty when they disagree. A matching pair
    // writes nothing.
    if (!match && c.sizesMatch && !diffPath.empty()) {
        if (!WritePng(diffPath, diff, why)) {
            std::fprintf(stderr, "krelshot: %s: %s\n", diffPath.c_str(), why.c_str());
            // A failed write outranks the verdict: the status is an error although the images were
            // compared.
            return kExitError;
        }
        std::printf("difference image: %s\n", diffPath.c_str());
    }
    return match ? kExitSame : kExitDifferent;
}

// Looks at the directory itself, not its subdirectories, and the extension is case-sensitive. A
// directory that cannot be opened yields an empty set.
std::set<std::string> PngNames(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() == ".png" && entry.is_regular_file(ec)) names.insert(p.filename());
    }
    return names;
}

int CompareDirectories(const fs::path& expected, const fs::path& actual, const Options& o) {
    const std::set<std::string> a = PngNames(expected), b = PngNames(actual);
    // The union brings in names held by one side only. The set is sorted, so zero-padded frame
    // numbers are compared in frame order.
    std::set<std::string> all = a;
    all.insert(b.begin(), b.end());
    // Two directories without images are an error, so that a failed capture does not pass as a
    // match.
    if (all.empty()) {
        std::fprintf(stderr, "krelshot: no PNG files in %s or %s\n", expected.c_str(),
                     actual.c_str());
        return kExitError;
    }
    if (!o.diff.empty()) {
        std::error_code ec;
        // A directory that already exists is not an error here.
        fs::create_directories(o.diff, ec);
        if (ec) {
            std::fprintf(stderr, "krelshot: %s: %s\n", o.diff.c_str(), ec.message().c_str());
            return kExitError;
        }
    }
    int status = kExitSame;
    size_t different = 0;
    for (const std::string& name : all) {
        int r;
        if (!a.count(name) || !b.count(name)) {
            std::printf("%s: only in %s: DIFFERENT\n", name.c_str(),
                        (a.count(name) ? expected : actual).c_str());
            r = kExitDifferent;
        } else {
            r = CompareFiles((expected / name).string(), (actual / name).string(),
                             o.diff.empty() ? "" : (fs::path(o.diff) / name).string(), o);
        }
        // Errors count as not matching: of 10 frames with one different and one unreadable, the
        // summary says 8 match and the status is 2.
        if (r != kExitSame) ++different;
        status = std::max(status, r);
    }
    std::printf("%zu of %zu frames match\n", all.size() - different, all.size());
    return status;
}

// Accepts null, so the result of a missing option value can be passed straight in. out is written
// only on success.
bool ParseNumber(const char* text, uint64_t max, uint64_t& out) {
    if (!text || !*text) return false;
    // strtoull reports overflow through errno but does not clear it on success.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // A leading minus needs its own test because strtoull negates instead of failing: "-1" would
    // become the largest value. The test of *end rejects trailing text such as "5x".
    if (errno || *end || text[0] == '-' || v > max) return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so the loop does not see it again; returns
        // null when none is left.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        uint64_t n = 0;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return kExitSame;
        } else if (arg == "-t" || arg == "--tolerance") {
            if (!ParseNumber(value(), 255, n)) {
                std::fprintf(stderr, "krelshot: the tolerance is a number from 0 to 255\n");
                return kExitError;
            }
            o.tolerance = int(n);
        } else if (arg == "-p" || arg == "--pixels") {
            if (!ParseNumber(value(), UINT64_MAX, n)) {
                std::fprintf(stderr, "krelshot: the pixel count is a number from 0\n");
                return kExitError;
            }
            o.pixels = n;
        } else if (arg == "-d" || arg == "--diff") {
            const char* v = value();
            if (!v || !*v) {
                std::fprintf(stderr, "krelshot: --diff needs a path\n");
                return kExitError;
            }
            o.diff = v;
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "krelshot: unknown option %s (see krelshot --help)\n",
                         arg.c_str());
            return kExitError;
        } else {
            // A lone "-" also ends up here, as an ordinary path.
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: krelshot [OPTIONS] EXPECTED ACTUAL (see krelshot --help)\n");
        return kExitError;
    }
    std::error_code ec;
    // A path that does not exist counts as not a directory, so two missing paths go on to
    // CompareFiles, where ReadPng reports the failure.
    const bool dirA = fs::is_directory(paths[0], ec), dirB = fs::is_directory(paths[1], ec);
    if (dirA != dirB) {
        std::fprintf(stderr, "krelshot: compare two files or two directories, not one of each\n");
        return kExitError;
    }
    if (dirA) return CompareDirectories(paths[0], paths[1], o);
    return CompareFiles(paths[0], paths[1], o.diff, o);
}
