/* The public headers compile as strict C99, and every public record keeps its layout. */
#include <stddef.h>

#include "kestrel.h"
#include "kestrel_platform.h"

/* Checked while compiling, so a false condition stops the build and nothing needs to run. The text
   is taken before macros are expanded, so a message shows P and H as written below. Commas inside
   offsetof are within parentheses and do not split the argument. */
#define LAYOUT(cond) _Static_assert(cond, #cond)

LAYOUT(sizeof(TKrelPoint) == 8);
LAYOUT(sizeof(TKrelRect) == 16 && sizeof(TKrelRect2) == 16 && sizeof(TKRELColor) == 16);
LAYOUT(sizeof(TAlphaTest) == 1);
/* Room for four pointers: 32 bytes with 8-byte pointers, 16 with 4-byte ones. */
LAYOUT(sizeof(TCallProcs) == 4 * sizeof(void*));

/* The numbers hold for both pointer sizes, so a pointer added to this record would break the
   checks on at least one of them. */
LAYOUT(offsetof(TOutPort, X) == 0 && offsetof(TOutPort, Height) == 12);
LAYOUT(offsetof(TOutPort, Reserved) == 16 && offsetof(TOutPort, FrameInterval) == 18);
LAYOUT(offsetof(TOutPort, Left) == 24 && offsetof(TOutPort, Top) == 48);
LAYOUT(offsetof(TOutPort, FirstLayer) == 56 && offsetof(TOutPort, LastLayer) == 57);
LAYOUT(offsetof(TOutPort, Enabled) == 58 && offsetof(TOutPort, FPS) == 60);
LAYOUT(offsetof(TOutPort, FrameDelta) == 80 && sizeof(TOutPort) == 88);

/* The buttons fill the 128 bytes from 48 up to lVX at 176, and rglFSlider the last 8, from 264 to
   272. */
LAYOUT(sizeof(DIJOYSTATE2) == 272 && offsetof(DIJOYSTATE2, rgbButtons) == 48);
LAYOUT(offsetof(DIJOYSTATE2, lVX) == 176 && offsetof(DIJOYSTATE2, rglFSlider) == 264);

LAYOUT(offsetof(TInputs, MouseDX) == 256 && offsetof(TInputs, MouseWheel) == 264);
LAYOUT(offsetof(TInputs, DIMouseLeft) == 268 && offsetof(TInputs, JoystickPresent) == 270);
LAYOUT(offsetof(TInputs, MouseX) == 272 && offsetof(TInputs, MouseY) == 274);
LAYOUT(offsetof(TInputs, MouseLeft) == 276 && offsetof(TInputs, MouseRight) == 277);
/* The joystick state closes the record: 280 plus the 272 bytes of DIJOYSTATE2 is 552. */
LAYOUT(offsetof(TInputs, Joystick) == 280 && sizeof(TInputs) == 552);

/* C compilers commonly give an enum the size of an int, so one byte has to be arranged in the
   header. The constants are pinned as well, because a value inserted before them would shift them
   without changing any size. */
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
/* Pixels is the one part that varies: 24 bytes follow it, which gives 8 + 24 = 32 or 4 + 24 = 28. */
LAYOUT(sizeof(TTexture) == (sizeof(void*) == 8 ? 32 : 28));

/* Records on layers: H is the end of the common sprite header. */
#define P sizeof(void*)
/* 80 bytes with 8-byte pointers, 48 with 4-byte ones. Both macros are undefined after the block,
   as later blocks define P anew. */
#define H (8 * P + 16)
LAYOUT(sizeof(TSpriteType) == 1 && sizeof(TAnimType) == 1);
LAYOUT(stButtonSprite == 5 && atNone == 4);
LAYOUT(offsetof(TEasySprite, Slot) == P && offsetof(TEasySprite, X) == 2 * P);
/* Layer has a whole pointer's room before Texture: it is at 32 and Texture at 40, or at 24 and 28
   with 4-byte pointers. */
LAYOUT(offsetof(TEasySprite, Height) == 2 * P + 12 && offsetof(TEasySprite, Layer) == 2 * P + 16);
LAYOUT(offsetof(TEasySprite, Texture) == 3 * P + 16);
LAYOUT(offsetof(TEasySprite, UseEffects) == 4 * P + 16);
/* Effects starts at 5 * P + 16 and the record ends at 8 * P + 16, so it takes the room of three
   pointers. */
LAYOUT(offsetof(TEasySprite, Effects) == 5 * P + 16 && sizeof(TEasySprite) == H);
LAYOUT(offsetof(TSpriteEx, Effects) == 5 * P + 16 && offsetof(TSpriteEx, Angle) == H);
/* X1 to Y4 are eight 4-byte steps: the last starts 7 * 4 = 28 bytes after the first. */
LAYOUT(offsetof(TSpriteEx, X1) == H + 4 && offsetof(TSpriteEx, Y4) == H + 32);
LAYOUT(offsetof(TSpriteEx, Transformed) == H + 36 && offsetof(TSpriteEx, Wireframe) == H + 38);
LAYOUT(offsetof(TSpriteEx, Color) == H + 40 && offsetof(TSpriteEx, Color2) == H + 56);
LAYOUT(offsetof(TSpriteEx, LineWidth) == H + 72 && offsetof(TSpriteEx, TexHeight) == H + 88);
/* Four bytes after TexHeight the fields end at H + 92. That is 140 with 4-byte pointers; with
   8-byte ones it is 172, rounded up to 176 so that pointers stay aligned in an array. */
LAYOUT(sizeof(TSpriteEx) == (P == 8 ? 176 : 140));
/* Angle and Transformed sit where TSpriteEx has them, and ColorR where it has Color, so a change
   to one record has to be made in the other too. */
LAYOUT(offsetof(TAnimSprite, Angle) == H && offsetof(TAnimSprite, Transformed) == H + 36);
LAYOUT(offsetof(TAnimSprite, ColorR) == H + 40 && offsetof(TAnimSprite, FramesX) == H + 56);
LAYOUT(offsetof(TAnimSprite, Frame) == H + 60 && offsetof(TAnimSprite, FrameDelay) == H + 64);
LAYOUT(offsetof(TAnimSprite, FirstFrame) == H + 68 && offsetof(TAnimSprite, AnimType) == H + 72);
LAYOUT(offsetof(TAnimSprite, LastFrameTime) == H + 76 && sizeof(TAnimSprite) == H + 80);
/* Proc takes the place Texture has in TEasySprite. UserData has the last 4 bytes, too few for a
   pointer in a 64-bit program. */
LAYOUT(offsetof(TUserObject, Proc) == 3 * P + 16 && offsetof(TUserObject, Angle) == H);
LAYOUT(offsetof(TUserObject, UserData) == H + 4 && sizeof(TUserObject) == H + 8);
#undef H
#undef P

LAYOUT(sizeof(TCPUCompressionQuality) == 1 && l9 == 9);
/* Offset, PackedSize and UnpackedSize fill the last 12 bytes, 20 to 32, whatever the pointer size. */
LAYOUT(sizeof(TChunkHead) == 32 && offsetof(TChunkHead, Quality) == 19);
LAYOUT(offsetof(TChunkHead, Offset) == 20 && offsetof(TChunkHead, PackedSize) == 24);
LAYOUT(offsetof(TChunkHead, UnpackedSize) == 28);
LAYOUT(offsetof(TPackFile, Count) == 0 && offsetof(TPackFile, Chunks) == sizeof(void*));
/* Count has a pointer's room before Chunks, so Handle comes two pointers in. */
LAYOUT(offsetof(TPackFile, Handle) == 2 * sizeof(void*));

/* Fonts, text sprites, buttons, sliders and the cursor. */
#define P sizeof(void*)
LAYOUT(offsetof(TFont, FirstChar) == P && offsetof(TFont, Rows) == P + 6);
LAYOUT(offsetof(TFont, CellWidth) == P + 8 && offsetof(TFont, CellHeight) == P + 12);
/* Widths needs two numbers: WidthCount ends at P + 20, which is 24 and fits a 4-byte pointer, but
   28 has to be rounded up to 32 for an 8-byte one. */
LAYOUT(offsetof(TFont, WidthCount) == P + 16 && offsetof(TFont, Widths) == (P == 8 ? 32 : 24));
LAYOUT(sizeof(TFont) == (P == 8 ? 40 : 28));
LAYOUT(offsetof(TTextSprite, CharWidth) == 2 * P + 8 && offsetof(TTextSprite, Layer) == 2 * P + 16);
LAYOUT(offsetof(TTextSprite, Text) == 3 * P + 16 && offsetof(TTextSprite, Font) == 4 * P + 16);
LAYOUT(offsetof(TTextSprite, Length) == 5 * P + 16 &&
       offsetof(TTextSprite, TextWidth) == 5 * P + 20);
LAYOUT(offsetof(TTextSprite, LineSpacing) == 5 * P + 28 &&
       offsetof(TTextSprite, ColorR) == 5 * P + 32);
/* Each colour takes 16 bytes: ColorR at 32, BlinkR at 48, BlinkTime at 64, all after 5 * P. */
LAYOUT(offsetof(TTextSprite, BlinkR) == 5 * P + 48 &&
       offsetof(TTextSprite, BlinkTime) == 5 * P + 64);
LAYOUT(offsetof(TTextSprite, BlinkCounter) == 5 * P + 68);
/* Centered starts at 112 or 92; the size is rounded up to the next multiple of the pointer size,
   120 or 96. */
LAYOUT(offsetof(TTextSprite, Centered) == 5 * P + 72 && sizeof(TTextSprite) == (P == 8 ? 120 : 96));
LAYOUT(sizeof(TButtonState) == 1 && sizeof(TButtonChanges) == 1 && sizeof(TButtonType) == 1);
LAYOUT(sizeof(TSliderType) == 1 && sizeof(TCursorChanges) == 1);
LAYOUT(bsDisabled == 3 && bchMouseUp == 3 && btCheckBox == 1 && stSliderProgress == 2);
LAYOUT(cchMove == 3);
/* Ties the button to the text sprite up to this field. Moving it in both records would pass here,
   but the numbers checked for TTextSprite would catch it. */
LAYOUT(offsetof(TButtonSprite, LineSpacing) == offsetof(TTextSprite, LineSpacing));
LAYOUT(offsetof(TButtonSprite, Texture) == 5 * P + 32);
LAYOUT(offsetof(TButtonSprite, StateFrames) == 6 * P + 32 &&
       offsetof(TButtonSprite, State) == 6 * P + 33);
LAYOUT(offsetof(TButtonSprite, OnChange) == 7 * P + 32);
LAYOUT(offsetof(TButtonSprite, ButtonType) == 8 * P + 32);
LAYOUT(offsetof(TButtonSprite, ButtonWidth) == 8 * P + 36);
LAYOUT(offsetof(TButtonSprite, ColorR) == 8 * P + 44 &&
       offsetof(TButtonSprite, HotR) == 8 * P + 60);
/* Enabled starts at 140 or 108, and the size ends on the next pointer multiple, 144 or 112. */
LAYOUT(offsetof(TButtonSprite, Enabled) == 8 * P + 76 &&
       sizeof(TButtonSprite) == (P == 8 ? 144 : 112));
LAYOUT(offsetof(TSliderSprite, Layer) == 2 * P + 16 &&
       offsetof(TSliderSprite, Texture) == 3 * P + 16);
LAYOUT(offsetof(TSliderSprite, TrackPercent) == 4 * P + 16 &&
       offsetof(TSliderSprite, Value) == 4 * P + 17);
LAYOUT(offsetof(TSliderSprite, Angle) == 4 * P + 20 &&
       offsetof(TSliderSprite, SliderType) == 4 * P + 24);
/* SliderType starts at 56 and OnChange at 64 with 8-byte pointers, 40 and 44 with 4-byte ones. */
LAYOUT(offsetof(TSliderSprite, OnChange) == 5 * P + 24);
LAYOUT(offsetof(TSliderSprite, BackgroundOnTop) == 6 * P + 24 &&
       offsetof(TSliderSprite, Enabled) == 6 * P + 25);
LAYOUT(sizeof(TSliderSprite) == (P == 8 ? 80 : 52));
/* The cursor's first eight fields are fields 3 to 10 of the sprite header. */
LAYOUT(offsetof(TCursorSprite, Effects) ==
       offsetof(TEasySprite, Effects) - offsetof(TEasySprite, X));
/* These are the sprite header's offsets less 2 * P, as the cursor lacks the two pointer-sized
   places before X: Layer moves from 2 * P + 16 to 16, Texture from 3 * P + 16 to P + 16. */
LAYOUT(offsetof(TCursorSprite, Layer) == 16 && offsetof(TCursorSprite, Texture) == P + 16);
LAYOUT(offsetof(TCursorSprite, UseEffects) == 2 * P + 16 &&
       offsetof(TCursorSprite, Angle) == 6 * P + 16);
LAYOUT(offsetof(TCursorSprite, FramesX) == 6 * P + 20 &&
       offsetof(TCursorSprite, Reserved) == 6 * P + 26);
LAYOUT(offsetof(TCursorSprite, FrameDelay) == 6 * P + 28 &&
       offsetof(TCursorSprite, LastFrame) == 6 * P + 34);
LAYOUT(offsetof(TCursorSprite, LastFrameTime) == 6 * P + 36 &&
       offsetof(TCursorSprite, Visible) == 6 * P + 40);
/* OnChange starts at 96 or 68 and takes two pointers' room less whatever LastChange needs to begin
   at 104 or 72. */
LAYOUT(offsetof(TCursorSprite, Enabled) == 6 * P + 41 &&
       offsetof(TCursorSprite, OnChange) == 7 * P + 40);
LAYOUT(offsetof(TCursorSprite, LastChange) == 8 * P + 40 &&
       sizeof(TCursorSprite) == (P == 8 ? 112 : 76));
#undef P

#define P sizeof(void*)
LAYOUT(sizeof(TEffectType) == 1 && sizeof(TParentSpriteType) == 1);
LAYOUT(etTail == 6 && pstUserObject == 3);
LAYOUT(offsetof(TParticle, Accel) == 16 && offsetof(TParticle, Scale) == 32);
/* From StartColor at 48 to Life at 80 there are 32 bytes, room for two colours of 16. */
LAYOUT(offsetof(TParticle, AngleSpeed) == 44 && offsetof(TParticle, StartColor) == 48);
LAYOUT(offsetof(TParticle, Life) == 80 && offsetof(TParticle, Frame) == 88);
LAYOUT(offsetof(TParticle, Alive) == 92 && sizeof(TParticle) == 96);
LAYOUT(offsetof(TThorPart, LastIndex) == P && offsetof(TThorPart, Amplitude) == P + 8);
LAYOUT(offsetof(TThorPart, LineWidth) == P + 12 && offsetof(TThorPart, Smooth) == P + 17);
/* Smooth is at 25 or 21, so the size is rounded up to 32 or 24. */
LAYOUT(sizeof(TThorPart) == (P == 8 ? 32 : 24));
LAYOUT(offsetof(TEffect, FadeOut) == 4 && offsetof(TEffect, EffectType) == 5);
/* Particles starts at 16 for both pointer sizes; the offsets after it grow with P. */
LAYOUT(offsetof(TEffect, Count) == 8 && offsetof(TEffect, Particles) == 16);
LAYOUT(offsetof(TEffect, Radius) == 16 + P && offsetof(TEffect, GrowSpeed) == 32 + P);
LAYOUT(offsetof(TEffect, Offset) == 36 + P && offsetof(TEffect, Velocity) == 44 + P);
LAYOUT(offsetof(TEffect, Life) == 52 + P && offsetof(TEffect, LastTime) == 60 + P);
LAYOUT(offsetof(TEffect, CenterColor) == 64 + P && offsetof(TEffect, EdgeColor) == 80 + P);
LAYOUT(offsetof(TEffect, Texture) == 96 + P && offsetof(TEffect, NextIndex) == 96 + 2 * P);
/* From here a formula in P no longer fits: NextIndex ends at 116 or 108, and Shape needs 120 in
   the first case to be aligned. Shape then takes 16 or 8 bytes, up to OnUpdate. */
LAYOUT(offsetof(TEffect, Shape) == (P == 8 ? 120 : 108));
LAYOUT(offsetof(TEffect, OnUpdate) == (P == 8 ? 136 : 116));
LAYOUT(offsetof(TEffect, Branches) == (P == 8 ? 144 : 120));
LAYOUT(sizeof(TEffect) == (P == 8 ? 152 : 124));

LAYOUT(sizeof(TShortEffectType) == 1 && setShake == 2);
LAYOUT(offsetof(TShortEffect, LastCall) == 4 && offsetof(TShortEffect, Swings) == 20);
LAYOUT(offsetof(TShortEffect, BeforeSprites) == 24 && offsetof(TShortEffect, RandomDir) == 26);
/* RandomDir is at 26 in both cases, but the next aligned place for a pointer is 32 or 28. */
LAYOUT(offsetof(TShortEffect, OnTick) == (P == 8 ? 32 : 28));
LAYOUT(offsetof(TShortEffect, UserData) == (P == 8 ? 48 : 36));
/* From here to Reserved3 the two offsets differ by 12: 4 from aligning OnTick and 8 from the
   pointer-sized room up to UserData. */
LAYOUT(offsetof(TShortEffect, FromColor) == (P == 8 ? 52 : 40));
LAYOUT(offsetof(TShortEffect, BaseView) == (P == 8 ? 84 : 72));
LAYOUT(offsetof(TShortEffect, Direction) == (P == 8 ? 100 : 88));
LAYOUT(offsetof(TShortEffect, Amplitude) == (P == 8 ? 108 : 96));
LAYOUT(offsetof(TShortEffect, Reserved3) == (P == 8 ? 120 : 108));
/* Reserved3 starts at 120 or 108. With 4 bytes for it, 124 is rounded up to 128, while 112 needs
   no rounding. */
LAYOUT(sizeof(TShortEffect) == (P == 8 ? 128 : 112));
#undef P
