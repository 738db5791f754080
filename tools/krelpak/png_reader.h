// PNG images for krelpak, decoded with libpng into the layout of texture chunks.
#pragma once

#include "tools/krelpak/pack_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace krelpak {

// Decodes a PNG file held in data[0..size) into 8-bit RGB (24 bits) or, when the image has an
// alpha channel or a tRNS chunk (a palette with transparent entries, a transparent grey or
// colour), RGBA (32 bits); rows bottom first. Every colour type, bit depth and interlacing is
// read: grey becomes RGB, palettes are expanded, 16-bit channels are scaled to 8 bits. The
// stored values are kept as they are (no gamma or colour-space conversion), as in a BMP or TGA
// of the same image. False with a message when the bytes are not a PNG, are damaged, or the
// image is larger than krel::pack::kMaxTextureSide on a side or decodes to more than
// krel::images::kMaxImageBytes.
bool DecodePNG(const uint8_t* data, size_t size, Image& image, std::string& error);

} // namespace krelpak
