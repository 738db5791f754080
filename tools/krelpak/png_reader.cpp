// PNG decoding through libpng's progressive-free reader, from memory. libpng reports errors by
// longjmp: every call that may raise one runs inside Guarded, whose frame holds nothing that
// needs destroying, and libpng's structures are released on every path.
#include "tools/krelpak/png_reader.h"

#include "engine/resources/image_readers.h"
#include "engine/resources/packs.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace krelpak {
namespace {

// What the callbacks share: the bytes being read and the first error's text.
struct ReadState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    char message[160] = "";
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->position) png_error(png, "the file ends early");
    std::memcpy(out, state->data + state->position, count);
    state->position += count;
}

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    if (!state->message[0]) std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {
    // Warnings (a damaged ancillary chunk, which libpng skips) do not stop the image.
}

// Runs `step`, which calls libpng; false when libpng raised an error inside it.
template <class Step>
bool Guarded(png_structp png, Step&& step) {
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

} // namespace

bool DecodePNG(const uint8_t* data, size_t size, Image& image, std::string& error) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    ReadState state;
    state.data = data;
    state.size = size;
    ReadStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        error = "out of memory";
        return false;
    }
    png_set_read_fn(s.png, &state, ReadBytes);
    // Sides beyond the chunk format's are refused while the header is read.
    png_set_user_limits(s.png, krel::pack::kMaxTextureSide, krel::pack::kMaxTextureSide);

    uint32_t width = 0, height = 0;
    bool alpha = false;
    const bool header = Guarded(s.png, [&] {
        png_read_info(s.png, s.info);
        width = png_get_image_width(s.png, s.info);
        height = png_get_image_height(s.png, s.info);
        const int colour = png_get_color_type(s.png, s.info);
        const int depth = png_get_bit_depth(s.png, s.info);
        const bool transparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
        alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
        if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
        if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
        if (transparency) png_set_tRNS_to_alpha(s.png);
        if (depth == 16) png_set_scale_16(s.png);
        if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(s.png);
        png_set_interlace_handling(s.png);
        png_read_update_info(s.png, s.info);
    });
    if (!header) {
        error = std::string("not a readable PNG (") + state.message + ")";
        return false;
    }
    const size_t channels = alpha ? 4 : 3;
    if (png_get_channels(s.png, s.info) != channels || png_get_bit_depth(s.png, s.info) != 8 ||
        png_get_rowbytes(s.png, s.info) != width * channels) {
        error = "not a readable PNG (an unexpected pixel layout after conversion)";
        return false;
    }
    if (uint64_t(width) * height * channels > krel::images::kMaxImageBytes) {
        error = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; krelpak reads images of up to " +
                std::to_string(krel::images::kMaxImageBytes >> 20) + " MiB";
        return false;
    }

    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) // libpng gives the top row first
        rows[y] = pixels.data() + size_t(height - 1 - y) * width * channels;
    if (!Guarded(s.png, [&] { png_read_image(s.png, rows.data()); })) {
        error = std::string("damaged PNG (") + state.message + ")";
        return false;
    }
    image.width = width;
    image.height = height;
    image.bitsPerPixel = uint8_t(channels * 8);
    image.pixels = std::move(pixels);
    return true;
}

} // namespace krelpak
