/* The legacy public header compiles as strict C99, and every legacy record keeps its layout. */
#include <stddef.h>

#include "kestrel_legacy.h"

/* Stops the build when a condition fails; #cond turns the condition into the message unexpanded,
   so the error still names P and E. */
#define LAYOUT(cond) _Static_assert(cond, #cond)
/* Offsets that follow a pointer are written in P, so one line checks both 4-byte and 8-byte
   pointers. */
#define P sizeof(void*)

LAYOUT(sizeof(TCallProcs) == 3 * P);
/* The input timer and device polling share one bit, so an option word can't ask for one without
   the other. */
LAYOUT(optInputsTimer == 0x80 && optDirectInput == 0x80 && optVSync == 0x100);

/* No P appears here: the record must have the same 88 bytes whatever the pointer size. */
LAYOUT(offsetof(TOutPort, Reserved) == 16 && offsetof(TOutPort, FrameInterval) == 18);
LAYOUT(offsetof(TOutPort, Left) == 24 && offsetof(TOutPort, Top) == 48);
LAYOUT(offsetof(TOutPort, Enabled) == 56 && offsetof(TOutPort, FPS) == 60);
LAYOUT(offsetof(TOutPort, FrameDelta) == 80 && sizeof(TOutPort) == 88);

LAYOUT(offsetof(TInputs, MouseDX) == 256 && offsetof(TInputs, MouseWheel) == 264);
LAYOUT(offsetof(TInputs, DIMouseLeft) == 268 && offsetof(TInputs, JoystickPresent) == 270);
LAYOUT(offsetof(TInputs, Joystick) == 272 && offsetof(TInputs, MouseX) == 544);
LAYOUT(offsetof(TInputs, MouseY) == 546 && offsetof(TInputs, MouseLeft) == 548);
LAYOUT(offsetof(TInputs, MouseRight) == 549 && sizeof(TInputs) == 552);

/* The mode must stay a single byte: Alpha at P + 8 and Mode at P + 9 are followed by GLTexture at
   the next multiple of 4, P + 12. */
LAYOUT(sizeof(TTextureMode) == 1 && tmReplace == 3);
LAYOUT(offsetof(TTexture, Width) == P && offsetof(TTexture, Height) == P + 4);
LAYOUT(offsetof(TTexture, Alpha) == P + 8 && offsetof(TTexture, Mode) == P + 9);
LAYOUT(offsetof(TTexture, GLTexture) == P + 12 && offsetof(TTexture, ILImage) == P + 16);
/* With 8-byte pointers ILImage at 24 ends at 28 and the size rounds up to 32; with 4-byte pointers
   it ends at 24, with nothing to round. */
LAYOUT(sizeof(TTexture) == P + 24 - (P == 8 ? 0 : 4));

LAYOUT(sizeof(TEffectType) == 1 && etTail == 3);
LAYOUT(offsetof(TEffect, EffectType) == 1 && offsetof(TEffect, Reserved0) == 2);
LAYOUT(offsetof(TEffect, Count) == 4 && offsetof(TEffect, Radius) == 8);
LAYOUT(offsetof(TEffect, Offset) == 12 && offsetof(TEffect, Reserved1) == 20);
LAYOUT(offsetof(TEffect, Reserved4) == 32 && offsetof(TEffect, CenterColor) == 36);
/* Each colour takes 16 bytes: 36 + 16 = 52, and 52 + 16 = 68 ends the record. */
LAYOUT(offsetof(TEffect, EdgeColor) == 52 && sizeof(TEffect) == 68);

/* Sprite records: E is the end of the common fields. */
#define E (16 + 6 * P)
LAYOUT(sizeof(TAnimType) == 1 && atOneShotForward == 4 && atNone == 5);
LAYOUT(offsetof(TEasySprite, Height) == 12 && offsetof(TEasySprite, ZLevel) == 16);
LAYOUT(offsetof(TEasySprite, Texture) == 16 + P);
LAYOUT(offsetof(TEasySprite, UseEffects) == 16 + 2 * P);
/* Three effect pointers fill 16 + 3 * P up to E, which is 64 with 8-byte pointers and 40 with
   4-byte ones. */
LAYOUT(offsetof(TEasySprite, Effects) == 16 + 3 * P && sizeof(TEasySprite) == E);
/* The extended sprite repeats the plain sprite's fields at the same offsets, and its own begin at
   E, exactly where the plain one ends. */
LAYOUT(offsetof(TSpriteEx, Effects) == 16 + 3 * P && offsetof(TSpriteEx, Angle) == E);
LAYOUT(offsetof(TSpriteEx, X1) == E + 4 && offsetof(TSpriteEx, Y4) == E + 32);
LAYOUT(offsetof(TSpriteEx, Transformed) == E + 36 && offsetof(TSpriteEx, ColorR) == E + 40);
LAYOUT(offsetof(TSpriteEx, ColorA) == E + 52 && offsetof(TSpriteEx, TexX) == E + 56);
LAYOUT(offsetof(TSpriteEx, TexHeight) == E + 68 && sizeof(TSpriteEx) == E + 72);
/* Angle, Transformed and ColorR sit where TSpriteEx has them; the two records part at E + 56,
   where FramesX takes the place of TexX. */
LAYOUT(offsetof(TAnimSprite, Angle) == E && offsetof(TAnimSprite, Transformed) == E + 36);
LAYOUT(offsetof(TAnimSprite, ColorR) == E + 40 && offsetof(TAnimSprite, FramesX) == E + 56);
LAYOUT(offsetof(TAnimSprite, Frame) == E + 60 && offsetof(TAnimSprite, Reserved) == E + 62);
LAYOUT(offsetof(TAnimSprite, FrameDelay) == E + 64 && offsetof(TAnimSprite, LastFrame) == E + 70);
LAYOUT(offsetof(TAnimSprite, AnimType) == E + 72);
/* AnimType is one byte at E + 72, so three bytes of padding come before LastFrameTime. */
LAYOUT(offsetof(TAnimSprite, LastFrameTime) == E + 76 && sizeof(TAnimSprite) == E + 80);
LAYOUT(offsetof(TUserObject, Proc) == P && offsetof(TUserObject, UseEffects) == 2 * P);
/* The three effect slots start at 3 * P here, not 16 + 3 * P, so a user object can't be read
   through a sprite pointer. */
LAYOUT(offsetof(TUserObject, Effects) == 3 * P && sizeof(TUserObject) == 6 * P);
#undef E

LAYOUT(offsetof(TFont, FirstChar) == P && offsetof(TFont, LastChar) == P + 2);
LAYOUT(offsetof(TFont, CellWidth) == P + 4 && offsetof(TFont, WidthCount) == P + 8);
/* Widths needs pointer alignment: with 8-byte pointers WidthCount at 16 is followed by a gap up to
   24, with 4-byte pointers 12 leads straight to 16. */
LAYOUT(offsetof(TFont, Widths) == (P == 8 ? 24 : 16) && sizeof(TFont) == (P == 8 ? 32 : 20));

LAYOUT(offsetof(TTextSprite, CharHeight) == 12 && offsetof(TTextSprite, ZLevel) == 16);
LAYOUT(offsetof(TTextSprite, Text) == 16 + P && offsetof(TTextSprite, Font) == 16 + 2 * P);
LAYOUT(offsetof(TTextSprite, Length) == 16 + 3 * P);
LAYOUT(offsetof(TTextSprite, Spacing) == 20 + 3 * P);
LAYOUT(offsetof(TTextSprite, ColorR) == 28 + 3 * P);
LAYOUT(offsetof(TTextSprite, BlinkA) == 56 + 3 * P);
LAYOUT(offsetof(TTextSprite, BlinkTime) == 60 + 3 * P);
LAYOUT(offsetof(TTextSprite, BlinkCounter) == 64 + 3 * P);
/* BlinkCounter starts at 88 or 76; four bytes more give 92, rounded up to 96, or exactly 80. */
LAYOUT(sizeof(TTextSprite) == (P == 8 ? 96 : 80));

LAYOUT(sizeof(TButtonState) == 1 && bsDisabled == 3 && bchMouseUp == 3 && btCheckBox == 1);
LAYOUT(sizeof(TSliderType) == 1 && stSliderProgress == 2);
LAYOUT(offsetof(TButtonSprite, ZLevel) == 16 && offsetof(TButtonSprite, Texture) == 16 + P);
LAYOUT(offsetof(TButtonSprite, StateFrames) == 16 + 2 * P);
LAYOUT(offsetof(TButtonSprite, State) == 17 + 2 * P);
LAYOUT(offsetof(TButtonSprite, OnChange) == 16 + 3 * P);
LAYOUT(offsetof(TButtonSprite, ButtonType) == 16 + 4 * P);
LAYOUT(sizeof(TButtonSprite) == (P == 8 ? 56 : 36));
LAYOUT(offsetof(TSliderSprite, Texture) == 16 + P);
LAYOUT(offsetof(TSliderSprite, TrackPercent) == 16 + 2 * P);
LAYOUT(offsetof(TSliderSprite, Value) == 17 + 2 * P);
LAYOUT(offsetof(TSliderSprite, Angle) == 20 + 2 * P);
LAYOUT(offsetof(TSliderSprite, SliderType) == 24 + 2 * P);
/* SliderType is one byte at 40 or 32, and the callback goes to the next pointer boundary, 48 or
   36. */
LAYOUT(offsetof(TSliderSprite, OnChange) == (P == 8 ? 48 : 36));
LAYOUT(offsetof(TSliderSprite, BackgroundOnTop) == (P == 8 ? 56 : 40));
LAYOUT(sizeof(TSliderSprite) == (P == 8 ? 64 : 44));
#undef P
