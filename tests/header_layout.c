/* The public headers compile as strict C99, and every public record keeps its layout. */
#include <stddef.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define LAYOUT(cond) _Static_assert(cond, #cond)

LAYOUT(sizeof(TKrelPoint) == 8);
LAYOUT(sizeof(TKrelRect) == 16 && sizeof(TKrelRect2) == 16 && sizeof(TKRELColor) == 16);
LAYOUT(sizeof(TAlphaTest) == 1);
LAYOUT(sizeof(TCallProcs) == 4 * sizeof(void*));

LAYOUT(offsetof(TOutPort, X) == 0 && offsetof(TOutPort, Height) == 12);
LAYOUT(offsetof(TOutPort, Reserved) == 16 && offsetof(TOutPort, FrameInterval) == 18);
LAYOUT(offsetof(TOutPort, Left) == 24 && offsetof(TOutPort, Top) == 48);
LAYOUT(offsetof(TOutPort, FirstLayer) == 56 && offsetof(TOutPort, LastLayer) == 57);
LAYOUT(offsetof(TOutPort, Enabled) == 58 && offsetof(TOutPort, FPS) == 60);
LAYOUT(offsetof(TOutPort, FrameDelta) == 80 && sizeof(TOutPort) == 88);

LAYOUT(sizeof(DIJOYSTATE2) == 272 && offsetof(DIJOYSTATE2, rgbButtons) == 48);
LAYOUT(offsetof(DIJOYSTATE2, lVX) == 176 && offsetof(DIJOYSTATE2, rglFSlider) == 264);

LAYOUT(offsetof(TInputs, MouseDX) == 256 && offsetof(TInputs, MouseWheel) == 264);
LAYOUT(offsetof(TInputs, DIMouseLeft) == 268 && offsetof(TInputs, JoystickPresent) == 270);
LAYOUT(offsetof(TInputs, MouseX) == 272 && offsetof(TInputs, MouseY) == 274);
LAYOUT(offsetof(TInputs, MouseLeft) == 276 && offsetof(TInputs, MouseRight) == 277);
LAYOUT(offsetof(TInputs, Joystick) == 280 && sizeof(TInputs) == 552);

LAYOUT(sizeof(TTextureFilter) == 1 && sizeof(TTextureMode) == 1);
LAYOUT(sizeof(TTextureCompressionQuality) == 1 && tfMMNearest == 3 && tmReplace == 3);
LAYOUT(tcqRGBA_DXT5 == 4);
LAYOUT(offsetof(TTexture, Pixels) == 0 && offsetof(TTexture, Width) == sizeof(void*));
LAYOUT(offsetof(TTexture, Height) == sizeof(void*) + 4);
LAYOUT(offsetof(TTexture, Alpha) == sizeof(void*) + 8);
LAYOUT(offsetof(TTexture, Filter) == sizeof(void*) + 9);
LAYOUT(offsetof(TTexture, Mode) == sizeof(void*) + 10);
LAYOUT(offsetof(TTexture, GLTexture) == sizeof(void*) + 12);
LAYOUT(offsetof(TTexture, ILImage) == sizeof(void*) + 16);
LAYOUT(offsetof(TTexture, BitsPerPixel) == sizeof(void*) + 20);
LAYOUT(sizeof(TTexture) == (sizeof(void*) == 8 ? 32 : 28));

LAYOUT(sizeof(TCPUCompressionQuality) == 1 && l9 == 9);
LAYOUT(sizeof(TChunkHead) == 32 && offsetof(TChunkHead, Quality) == 19);
LAYOUT(offsetof(TChunkHead, Offset) == 20 && offsetof(TChunkHead, PackedSize) == 24);
LAYOUT(offsetof(TChunkHead, UnpackedSize) == 28);
LAYOUT(offsetof(TPackFile, Count) == 0 && offsetof(TPackFile, Chunks) == sizeof(void*));
LAYOUT(offsetof(TPackFile, Handle) == 2 * sizeof(void*));
