// Helpers of the font, text and widget tests (beside the sprite tests' scenes): files in a
// scratch directory, a small TGA writer, hand-made fonts whose glyph cells are solid colours,
// and real pointer events through xdotool.
#pragma once

#include "harness.h"
#include "sprites_scene.h"

#include "engine/gui/fonts.h"
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gui_scene {

using Bytes = std::vector<uint8_t>;
using sprites_scene::CellTexture;
using sprites_scene::ExpectColours;
using sprites_scene::Probe;

constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                   kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

// A path in a scratch directory of this test program. The directory is made new by the
// program (one named after the process id could be an earlier process's, files and all) and
// removed at its exit.
inline std::string ScratchPath(const std::string& name) {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string pattern =
                (std::filesystem::path(::testing::TempDir()) / "krel_gui_XXXXXX").string();
            if (mkdtemp(pattern.data())) path = pattern;
        }
        ~Dir() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return (dir.path / name).string();
}

inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = ScratchPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// An uncompressed 32-bit TGA (bottom row first) of RGBA pixels given bottom row first.
inline Bytes Tga(uint32_t width, uint32_t height, const Bytes& rgba) {
    return krel::testing::TgaFile(width, height, rgba);
}

// A metrics file of the given fields and widths.
inline Bytes Metrics(uint16_t first, uint16_t last, uint16_t columns, uint16_t rows,
                     const Bytes& widths) {
    krel::gui::FontMetrics m;
    m.firstChar = first;
    m.lastChar = last;
    m.columns = columns;
    m.rows = rows;
    m.widths = widths;
    return krel::gui::EncodeFontMetrics(m);
}

// A font of codes first.. with one solid colour per glyph cell (columns x rows cells) and the
// given width table (empty: monospaced), loaded from a metrics file.
inline PFont ColourFont(uint16_t first, int columns, int rows, const std::vector<uint32_t>& cells,
                        const Bytes& widths) {
    const uint16_t last = uint16_t(first + columns * rows - 1);
    const std::string path =
        WriteFile("colour_font_" + std::to_string(first) + ".metrics",
                  Metrics(first, last, uint16_t(columns), uint16_t(rows), widths));
    PFont font = krelLoadFont(path.c_str(), nullptr);
    if (font) font->Texture = sprites_scene::CellTexture(columns, rows, cells);
    return font;
}

// ---- Real pointer events --------------------------------------------------------------------

inline bool HaveXdotool() {
    return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

inline bool Xdo(const std::string& args) {
    return std::system(("xdotool " + args).c_str()) == 0;
}

// Dispatches messages until the condition holds (real time, generous limit).
template <typename F>
bool PumpUntil(F condition, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        krel::testing::PumpMessages();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

} // namespace gui_scene
