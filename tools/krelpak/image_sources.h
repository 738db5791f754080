// The images krelpak takes as the sources of texture chunks.
#pragma once

#include "tools/krelpak/pack_writer.h"

#include <string>

namespace krelpak {

// Reads an image file by its extension, in any case: .bmp (uncompressed 24/32-bit) and .tga
// (true-colour types 2 and 10) with the engine's own readers, .png with libpng, and every
// other format, and the BMP and TGA files the engine's readers refuse, through DevIL when
// krelpak was built with it (ImageLibraries says). Images with transparency (an alpha
// channel, a palette with transparent entries) come out as RGBA, others as RGB. False with a
// message naming the file and the reason.
bool LoadImageFile(const std::string& path, Image& image, std::string& error);
// The decoders this krelpak reads images with, for its help text.
const char* ImageLibraries();

} // namespace krelpak
