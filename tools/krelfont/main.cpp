// krelfont: renders a KestrelLib font atlas from an installed face, the way krelGenFont does,
// and writes it as a metrics file and a TGA image that krelLoadFont reads.
#include "engine/gui/fonts.h"
#include "engine/platform/fonts.h"
#include "tools/krelpak/pack_writer.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using krel::gui::AtlasResult;
using krel::gui::FontAtlas;
using krel::gui::FontRequest;

constexpr int kExitFailure = 1; // the font cannot be rendered or a file cannot be written
constexpr int kExitUsage = 2;   // bad command line

const char kUsage[] =
    R"(krelfont - writes a KestrelLib font (metrics file and atlas image) from an installed face

Usage:
  krelfont [OPTIONS] FACE METRICS IMAGE
  krelfont --help

Renders the glyphs of the installed face FACE (a name such as "Arial"; the font configuration
picks the best installed match, or its default face when nothing matches) exactly as
krelGenFont does, and writes the metrics file METRICS and the atlas IMAGE, an uncompressed
32-bit TGA whose name must end in .tga. krelLoadFont(METRICS, IMAGE) loads the font, so that a
game can ship it instead of generating it at start-up. Each file is replaced only once it is
completely written; the image is written first.

Options (the defaults give krelGenFont(512, FACE, 32, 32, 0, 127, 16, 2, false)):
  -s, --size N            rendering height in pixels: the character cell (ascent + descent),
                          or with a minus sign the em height; 1 to 4096 (default 512)
  -c, --cell WxH          atlas cell in pixels (default 32x32)
  -r, --range FIRST-LAST  first and last character code, 0 to 65535; each code shows the
                          character of its low byte (default 0-127)
  -m, --columns N         at most N cells in an atlas row, 1 to 65535 (default 16)
  -g, --margin N          empty pixels on each side of a glyph inside its cell; less than half
                          a cell (default 2)
  -y, --symbol            symbol character set: code c shows U+F000 + c (or c itself when the
                          face has no such character) instead of Windows-1252
  -q, --quiet             print nothing on success

On success it prints the face used, the grid and the atlas size. krelLoadFont scales an image
whose sides are not powers of two (and smooths it), so cell sizes and column counts that give
power-of-two sides keep the glyphs sharpest.

Exit status: 0 on success, 1 when the font cannot be rendered or a file cannot be written, 2 on
a usage error.
)";

// Returns the status along with printing, so a caller can report and leave in one statement, as in
// return Fail(error).
int Fail(const std::string& message) {
    std::fprintf(stderr, "krelfont: %s\n", message.c_str());
    return kExitFailure;
}

// Like Fail, but points to the help text and gives status 2, so scripts can tell a wrong command
// line from a font or file that failed.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "krelfont: %s\nTry 'krelfont --help'.\n", message.c_str());
    return kExitUsage;
}

// A whole decimal number (optionally signed) within [min, max].
bool ParseNumber(const std::string& text, long long min, long long max, long long& out) {
    // On empty text strtoll gives 0 with end already at the terminator, which would pass as a
    // number wherever 0 is in range. This test is what refuses "-5" or "5-" as a --range.
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Text left after the digits, as in "12px", leaves end short of the terminator and is refused.
    // out is written only on success.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// "A<sep>B" with both parts numbers within [min, max].
bool ParsePair(const std::string& text, char separator, long long min, long long max, long long& a,
               long long& b) {
    // Splits at the first separator: "32x16" gives 32 and 16. With '-' as separator, "10--5"
    // splits into "10" and "-5", and the second part then fails the range check when min is 0. a
    // may already be set when b fails, so callers use neither after a false result.
    const size_t at = text.find(separator);
    return at != std::string::npos && ParseNumber(text.substr(0, at), min, max, a) &&
           ParseNumber(text.substr(at + 1), min, max, b);
}

bool EndsWithTga(const std::string& path) {
    // Without this test size() - 4 would wrap around for a shorter path and substr would throw.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tga";
}

// v & (v - 1) clears the lowest set bit, so only a single-bit value gives 0: 512 & 511 is 0, while
// 480 & 479 is 448. Zero would pass that test too and is excluded separately.
bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Reads all options first, then checks what depends on several of them, renders in memory, and
// only then touches the output files. The return value is the process's exit status.
int Run(const std::vector<std::string>& args) {
    FontRequest request;
    // These defaults repeat the ones stated in kUsage, so a change here needs the same change
    // there.
    request.size = 512;
    request.cellWidth = request.cellHeight = 32;
    request.firstChar = 0;
    request.lastChar = 127;
    request.maxColumns = 16;
    request.margin = 2;
    bool quiet = false;
    std::vector<std::string> positional;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. The argument is taken whatever it looks like, which lets "-s -32" work
        // although "-32" starts with a dash. Returns false when nothing follows.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0, m = 0;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "-s" || a == "--size") {
            // The range runs through zero to allow both signs, so zero itself has to be refused
            // separately.
            if (!value(v) ||
                !ParseNumber(v, -krel::plat::kMaxFontSize, krel::plat::kMaxFontSize, n) || n == 0)
                return UsageError("--size needs a number from 1 to 4096, or -1 to -4096");
            request.size = int32_t(n);
        } else if (a == "-c" || a == "--cell") {
            if (!value(v) || !ParsePair(v, 'x', 1, krel::gui::kMaxAtlasSide, n, m))
                return UsageError("--cell needs WIDTHxHEIGHT in pixels, each 1 to 16384");
            request.cellWidth = uint32_t(n);
            request.cellHeight = uint32_t(m);
        } else if (a == "-r" || a == "--range") {
            // Equal ends are accepted: "65-65" asks for a single code. Both ends fit in uint16_t
            // because of the 65535 limit.
            if (!value(v) || !ParsePair(v, '-', 0, 65535, n, m) || m < n)
                return UsageError("--range needs FIRST-LAST, 0 to 65535, FIRST not above LAST");
            request.firstChar = uint16_t(n);
            request.lastChar = uint16_t(m);
        } else if (a == "-m" || a == "--columns") {
            if (!value(v) || !ParseNumber(v, 1, 65535, n))
                return UsageError("--columns needs a number from 1 to 65535");
            request.maxColumns = uint16_t(n);
        } else if (a == "-g" || a == "--margin") {
            // 65535 is only what the field can hold. The real limit depends on the cell size,
            // which a later --cell may still change, so it is checked after the loop.
            if (!value(v) || !ParseNumber(v, 0, 65535, n))
                return UsageError("--margin needs a number from 0 to 65535");
            request.margin = uint16_t(n);
        } else if (a == "-y" || a == "--symbol") {
            request.symbol = true;
        } else if (a == "-q" || a == "--quiet") {
            quiet = true;
        } else if (a == "--") {
            // Everything after "--" is positional, so a face or file name may begin with a dash.
            positional.insert(positional.end(), args.begin() + ptrdiff_t(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not count as an option and falls through to the positional
            // arguments.
            return UsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3) return UsageError("expected FACE, METRICS and IMAGE");
    const std::string& face = positional[0];
    const std::string& metricsPath = positional[1];
    const std::string& imagePath = positional[2];
    if (!EndsWithTga(imagePath)) return UsageError("IMAGE must be a .tga file: " + imagePath);
    std::error_code ec;
    // equivalent finds two spellings of one existing file, but reports an error through ec and
    // returns false when the files do not exist yet. The string comparison covers identical names
    // in that case.
    if (std::filesystem::equivalent(metricsPath, imagePath, ec) || metricsPath == imagePath)
        return UsageError("METRICS and IMAGE must be different files");
    // The margin is taken from both sides, so a 32-pixel cell allows at most 15, which leaves 2
    // pixels for the glyph; 16 would leave none.
    if (2ull * request.margin >= request.cellWidth || 2ull * request.margin >= request.cellHeight)
        return UsageError("--margin must be less than half of the cell's width and height");

    // request only borrows this pointer; the string lives in positional, which must stay unchanged
    // while the atlas is built.
    request.face = face.c_str();
    FontAtlas atlas;
    switch (krel::gui::BuildFontAtlas(request, atlas)) {
    case AtlasResult::Ok:
        break;
    case AtlasResult::BadRequest:
        // Counts as a usage error, status 2, because the sides follow from the cell, range and
        // column options.
        return UsageError("the atlas would be wider or higher than 16384 pixels");
    case AtlasResult::NoFace:
        return Fail("no installed face can be opened for \"" + face + "\"");
    case AtlasResult::NoMemory:
        // The message reads the sides from atlas although the build failed, so they must be set
        // before NoMemory is returned.
        return Fail("out of memory for a " + std::to_string(atlas.width) + " x " +
                    std::to_string(atlas.height) + " atlas");
    }

    krelpak::Image image;
    image.width = atlas.width;
    image.height = atlas.height;
    image.bitsPerPixel = 32;
    image.pixels = krel::gui::AtlasRgba(atlas);
    krel::gui::FontMetrics metrics;
    metrics.firstChar = atlas.firstChar;
    metrics.lastChar = atlas.lastChar;
    metrics.columns = atlas.columns;
    metrics.rows = atlas.rows;
    metrics.widths = atlas.widths;
    std::string error;
    const std::vector<uint8_t> tga = krelpak::EncodeTGA(image);
    // A failure here returns before the metrics are encoded, so an existing metrics file stays as
    // it was.
    if (!krelpak::WriteFileAtomically(imagePath, tga.data(), tga.size(), error)) return Fail(error);
    const std::vector<uint8_t> bytes = krel::gui::EncodeFontMetrics(metrics);
    if (!krelpak::WriteFileAtomically(metricsPath, bytes.data(), bytes.size(), error))
        return Fail(error);

    // Reached only after both files are written, so this output also means success.
    if (!quiet) {
        std::printf("face %s (%s)\n", atlas.family.c_str(), atlas.file.c_str());
        std::printf("codes %u-%u in %u x %u cells of %u x %u pixels: atlas %u x %u\n",
                    unsigned(atlas.firstChar), unsigned(atlas.lastChar), unsigned(atlas.columns),
                    unsigned(atlas.rows), request.cellWidth, request.cellHeight, atlas.width,
                    atlas.height);
        if (!IsPowerOfTwo(atlas.width) || !IsPowerOfTwo(atlas.height))
            std::printf("note: krelLoadFont scales this atlas to power-of-two sides\n");
        // The full range 0-65535 has 65536 codes, one more than this limit.
        if (atlas.widths.size() > 0xFFFF)
            std::printf("note: only the first 65535 widths fit the metrics file\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Turns an exception from Run, such as a failed allocation, into the usual message and status
    // 1 instead of an abnormal end.
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
