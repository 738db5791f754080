// Image files read for textures, as both builds' krelAddTexture read them, and the run-time
// binding of the DevIL image library.
#pragma once

#include <cstdint>
#include <string>

namespace krel::images {

// The file DevIL is bound from.
inline constexpr const char* kDevILLibrary = "libIL.so.1";
// optDevIL, the same bit in both builds' options word.
inline constexpr uint16_t kDevILOption = 0x0020;

// An image read from a file, ready for upload: its pixels (tightly packed rows bottom to top,
// R G B or R G B A), and who owns them.
struct ImageSource {
    uint8_t* pixels = nullptr;
    bool engineOwned = false; // an engine buffer (std::free); otherwise the data of `image`
    uint32_t image = 0;       // DevIL image name, 0 for the engine's readers
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitsPerPixel = 0; // 24 or 32
};

// True when a DevIL image of `format` (IL_IMAGE_FORMAT) carries alpha: an alpha channel, or a
// palette whose `paletteType` (IL_PALETTE_TYPE) has alpha, as a palette PNG with a tRNS chunk.
// Such images are read as RGBA whatever their depth, so that their transparency is kept.
inline bool DevILHasAlpha(int format, int paletteType) {
    constexpr int kColourIndex = 0x1900, kRGBA = 0x1908, kBGRA = 0x80E1, kGreyAlpha = 0x190A;
    constexpr int kPaletteRGBA = 0x0403, kPaletteBGRA = 0x0406;
    if (format == kColourIndex) return paletteType == kPaletteRGBA || paletteType == kPaletteBGRA;
    return format == kRGBA || format == kBGRA || format == kGreyAlpha;
}

// Reads an image file: the name up to its first 255 characters must name an existing regular
// file; with optDevIL it is read through DevIL (into a new DevIL image that keeps the pixels),
// a longer name being refused then, since DevIL would open the whole name; otherwise a ".bmp" or
// ".tga" file (extension compared case-sensitively) with the engine's readers. Images that
// would not fit the driver (unless the build lets the mipmap builder scale them down for an
// upload with `mipmaps`) or the load's memory cap are refused before they are read in full.
// False, with nothing held and the reason in `why` (in the words of the load log), when the
// file cannot be read.
bool ReadImageFile(const char* fileName, bool mipmaps, ImageSource& out, std::string& why);
// Releases what a source holds (its engine buffer or its DevIL image).
void ReleaseImage(ImageSource& source);

// Binds DevIL (releasing any earlier binding first) and initialises it. False, after a message
// box, when the library or one of its entry points cannot be found.
bool LoadDevIL();
// Shuts DevIL down and releases the library; nothing when it is not bound.
void UnloadDevIL();
// True while DevIL is bound.
bool DevILBound();
// Deletes one DevIL image (and the pixel data it owns); nothing when DevIL is not bound.
void DeleteDevILImage(uint32_t image);

// The most memory one krelAddTexture may need at its peak, estimated from the image's sizes
// before anything of that size is allocated; a larger load gives nil.
inline constexpr uint64_t kMaxLoadBytes = uint64_t(512) << 20;
// Estimated peak bytes of loading a width x height image of `bytesPerPixel` (3 or 4) while
// `heldBytes` more are held by the reader (the file's bytes, or DevIL's own image): reading,
// then scaling, building mipmaps (the builder scales to powers of two up to `maxSide`) or
// uploading, with their working copies and the driver's copy.
uint64_t LoadPeakBytes(uint32_t width, uint32_t height, unsigned bytesPerPixel, uint64_t heldBytes,
                       bool mipmaps, uint32_t maxSide);

// The power-of-two size rules of krelAddTexture: the sizes 1, 2, 4, ..., 4096.
bool IsPowerOfTwo(uint32_t n);
// The first of those sizes from 2 on that is not smaller than n; 4096 above 4096.
uint32_t NextPowerOfTwo(uint32_t n);

namespace test {
// Makes LoadDevIL bind `name` in place of kDevILLibrary (nullptr restores it), so that tests
// can see the path of a library that cannot be loaded.
void SetDevILLibraryName(const char* name);
} // namespace test

} // namespace krel::images
