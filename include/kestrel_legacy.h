/*
 * KestrelLib, legacy interface generation - public interface of the legacy build.
 *
 * The legacy build is a shared library of the same name as the current one (libKestrelLib.so)
 * in a directory of its own; an application uses one build or the other, never both. Sprites
 * live in one list per kind and are drawn by z level (0 up to the z-level count - 1), within a
 * level in a fixed order of kinds: easy sprites, extended sprites, animated sprites, user
 * objects, text sprites, buttons, sliders. Every record the engine hands out is allocated and
 * owned by the engine; the application edits its fields in place through the returned pointer.
 * Nothing is thrown across this interface. Usable from C99 and C++.
 *
 * Deleting from callbacks: application code that the engine calls (callbacks, user-object
 * procedures, timer procedures) may delete or clear any record, or call krelDestroy. A record
 * deleted while a frame is drawn or a message handled leaves its list at once and is freed when
 * that frame or message ends, so the engine never reads freed memory; after krelDestroy the
 * engine stops at once and touches nothing more. Start-up (krelInit, krelInit2) from such code,
 * or from a timer thread, is refused and returns 0. A record that still points at a deleted
 * texture, a freed font or a deleted effect draws as if that pointer were nil: sprites and
 * buttons untextured, text not at all, the effect slot nothing.
 *
 * Types: Single float, Double double, Byte/Boolean uint8_t, Word uint16_t, SmallInt int16_t,
 * LongWord uint32_t, LongInt int32_t.  Enumerations are one byte.
 *
 * The window messages, mouse flags and virtual-key codes of kestrel_platform.h come with this
 * header (krelGetAsyncKeyState does not: the legacy build has no such function).
 */
#ifndef KESTREL_LEGACY_H
#define KESTREL_LEGACY_H

#include "kestrel_types.h" /* KREL_API, points, colours and their constructors, DIJOYSTATE2 */
#include "kestrel_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * Lifecycle and frame
 * ------------------------------------------------------------------------------------------- */

/* Options word of krelInit / krelInit2; it cannot be changed after start-up. */
enum {
    optTopMost = 0x0001,           /* window kept above all others */
    optFullScreen = 0x0002,        /* borderless maximised pop-up */
    optHideCursor = 0x0004,        /* system mouse cursor hidden */
    optNoClear = 0x0008,           /* colour buffer not cleared before a frame */
    optChangeDisplayMode = 0x0010, /* with optFullScreen: switch the display to Width x Height */
    optDevIL = 0x0020,             /* read images through DevIL; cleared when it cannot be bound */
    /* One bit for both: start the input timer at start-up, and poll keyboard, mouse and
       joystick in the input thread. */
    optInputsTimer = 0x0080,
    optDirectInput = 0x0080,
    optVSync = 0x0100 /* swaps wait for the vertical retrace */
};

/* Callbacks of the TCallProcs slots 0..2; any slot may be nil. There is no close callback. */
typedef int32_t (*TClient_wnd_proc)(uint32_t Msg, int32_t WParam, int32_t LParam); /* slot 0 */
typedef void (*TRender_proc)(uint8_t OutPort);  /* slot 1: end of frame, before the swap */
typedef void (*TInputs_proc)(uint32_t Elapsed); /* slot 2: once per input period (real ms) */
typedef void (*TTimer_proc)(uint32_t Elapsed);  /* timers: real ms since the previous call */
typedef void* TCallProcs[3];
typedef TCallProcs* PCallProcs;

/* Stand-alone start-up: creates the engine window and its rendering context. Procs may be nil.
   With optInputsTimer the input thread calls slot 2 every Interval ms. Returns the window
   handle, or 0 when the window could not be created (with no display, too: the reason goes to
   standard error, and the process goes on). A start while the engine is up first takes the
   running engine down. */
KREL_API uint32_t krelInit(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                           int32_t Height, const char* Caption, uint32_t Interval);
/* Embedded start-up: the engine window becomes a child of the X11 window Parent; rendering
   starts at once (the host calls krelRender). Returns the window handle, 0 on failure. */
KREL_API uint32_t krelInit2(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                            int32_t Height, uint32_t Parent, uint32_t Interval);
/* Runs the message loop and draws every enabled out port until krelExit, the window's close
   box or krelDestroy. */
KREL_API void krelStart(void);
/* Draws one frame of the current out port; does nothing before the engine runs. */
KREL_API void krelRender(void);
/* Ends krelStart's message loop; the window stays and nothing is torn down (krelDestroy). */
KREL_API void krelExit(void);
/* Tears the engine down: clears the sprite, text, button and slider lists and the textures
   (effects stay in their list) and releases the rendering context. Harmless when done. */
KREL_API void krelDestroy(void);

/* ---------------------------------------------------------------------------------------------
 * Out ports (viewports with a world window; every enabled out port draws the same z levels)
 * ------------------------------------------------------------------------------------------- */

typedef struct TOutPort {
    int32_t X;              /* viewport left, client pixels (writable) */
    int32_t Y;              /* viewport bottom, pixels from the bottom (writable) */
    int32_t Width;          /* viewport width (writable) */
    int32_t Height;         /* viewport height (writable) */
    uint8_t Reserved;       /* unused */
    uint16_t FrameInterval; /* minimum ms between two frames, 0 = no cap (writable) */
    double Left;            /* world x at the left edge (writable) */
    double Right;           /* world x at the right edge (writable) */
    double Bottom;          /* world y at the bottom edge (writable) */
    double Top;             /* world y at the top edge (writable) */
    uint8_t Enabled;        /* in use and drawn */
    uint32_t FPS;           /* frames in the last completed second */
    uint32_t FrameCount;    /* frames in the current second */
    uint32_t LastFrameTime; /* tick count of the previous frame */
    uint32_t SecondTime;    /* ms accumulated in the current second */
    uint32_t FrameTime;     /* tick count at which the current frame began */
    uint32_t FrameDelta;    /* ms from the previous frame to this one */
} TOutPort;
typedef TOutPort* POutPort;

/* The main out port (entry 0); valid for the life of the library. */
KREL_API POutPort krelGetMainOutPort(void);
/* Enables a further out port (and the scissor test); nil when four are enabled or before
   krelInit. */
KREL_API POutPort krelAddOutPort(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                 uint16_t FrameInterval);
/* Makes the main out port's rectangle and world window the current GL viewport and projection. */
KREL_API void krelApplyMainOutPortChanges(void);
/* Converts a client pixel (y from the top) into world coordinates: X / client width x Right
   and Y / client height x Bottom of the main out port, whichever out port is current (exact
   for world windows that start at 0, as the default 0..4 by 0..3 does). */
KREL_API void krelGetWorldCoord(int16_t X, int16_t Y, float* WX, float* WY);

/* ---------------------------------------------------------------------------------------------
 * Timers (elapsed times in real milliseconds of the system tick count)
 * ------------------------------------------------------------------------------------------- */

/* Starts a timer on its own thread; Synchronous ones run at the end of the next frame.
   Returns the slot 0..3, or -1 when all four are in use. */
KREL_API int32_t krelAddTimer(uint8_t Synchronous, TTimer_proc Proc, uint32_t Interval);
/* Stops the timer in slot Index; other indexes are ignored. */
KREL_API void krelDeleteTimer(int32_t Index);

/* ---------------------------------------------------------------------------------------------
 * Input
 * ------------------------------------------------------------------------------------------- */

/* The engine's input record; read at any time. */
typedef struct TInputs {
    uint8_t Keys[256];       /* key states, bit 7 = down (scan codes with optDirectInput) */
    int32_t MouseDX;         /* device mouse x movement of the last period */
    int32_t MouseDY;         /* device mouse y movement */
    int32_t MouseWheel;      /* device wheel movement */
    uint8_t DIMouseLeft;     /* device mouse button 0 down */
    uint8_t DIMouseRight;    /* device mouse button 1 down */
    uint8_t JoystickPresent; /* a joystick was found and acquired */
    DIJOYSTATE2 Joystick;    /* the joystick's last state */
    uint16_t MouseX;         /* cursor x, client pixels */
    uint16_t MouseY;         /* cursor y, client pixels from the top */
    uint8_t MouseLeft;       /* left button down in the last mouse message */
    uint8_t MouseRight;      /* right button down in the last mouse message */
} TInputs;
typedef TInputs* PInputs;

/* The engine's input record; valid for the life of the library. */
KREL_API PInputs krelGetInputs(void);

/* ---------------------------------------------------------------------------------------------
 * Textures
 * ------------------------------------------------------------------------------------------- */

/* Texture environment mode set each time a texture is applied. */
typedef uint8_t TTextureMode;
enum {
    tmDecal,    /* GL_DECAL */
    tmModulate, /* GL_MODULATE */
    tmBlend,    /* GL_BLEND */
    tmReplace   /* GL_REPLACE */
};

/* A texture of the engine's texture table. The application may read every field; the engine
   owns and frees the record. */
typedef struct TTexture {
    void* Pixels;       /* the image's pixels, kept (DevIL's data with optDevIL) */
    uint32_t Width;     /* width of the image */
    uint32_t Height;    /* height of the image */
    uint8_t Alpha;      /* applying it also enables blending */
    TTextureMode Mode;  /* environment mode set when applied */
    uint32_t GLTexture; /* OpenGL texture object name */
    uint32_t ILImage;   /* DevIL image name when read through DevIL, else 0 */
} TTexture;
typedef TTexture* PTexture;

/* Reads an image file (PNG and every other format DevIL reads only with optDevIL, a palette PNG
   keeping its transparency; otherwise ".bmp" 24/32-bit uncompressed and ".tga" types 2 and 10)
   into a new texture with all mipmap levels; Linear (any non-zero value) filters linearly,
   otherwise by the nearest texel. An image larger than the driver takes is scaled down while
   the levels are built. Nil when the file cannot be read, when the load would need more than
   512 MiB of memory at its peak (as krelAddTexture of the current build), and before krelInit
   or after teardown. Only the first 255 characters of FileName are used; with optDevIL a
   longer name gives nil. This build keeps no log: with the environment variable
   KREL_LOG=stderr each nil result of a load writes a line saying why to standard error. */
KREL_API PTexture krelAddTexture(const char* FileName, uint32_t Linear, uint32_t Alpha,
                                 TTextureMode Mode);
/* Enables texturing and binds Texture (with blending when its Alpha is set) and sets its
   environment mode. Nil is ignored; nothing happens without a rendering context. */
KREL_API void krelApplyTexture(PTexture Texture);
/* Disables blending and texturing. */
KREL_API void krelUnApplyTexture(void);
/* Deletes a texture and frees its record and pixels; a pointer not in the table is ignored.
   Records that still use it draw untextured. */
KREL_API void krelDeleteTexture(PTexture Texture);
/* Deletes every texture; with optDevIL also releases the DevIL library. */
KREL_API void krelClearTextures(void);

/* ---------------------------------------------------------------------------------------------
 * Effects
 * ------------------------------------------------------------------------------------------- */

/* Kind of an effect; only etLuminescence is drawn. */
typedef uint8_t TEffectType;
enum { etLuminescence, etParticles, etBlur, etTail };

/* A soft two-colour disc around the centre of the sprite that carries it in an effect slot. */
typedef struct TEffect {
    uint8_t Behind;         /* drawn under the sprite when set, over it when clear (writable) */
    TEffectType EffectType; /* etLuminescence; another value is kept but not drawn (writable) */
    uint8_t Reserved0;      /* unused */
    uint32_t Count;         /* segments of the rim (writable) */
    float Radius;           /* radius in world units (writable) */
    TKrelPoint Offset;      /* unused */
    uint32_t Reserved1, Reserved2, Reserved3, Reserved4; /* unused */
    TKRELColor CenterColor;                              /* colour at the centre (writable) */
    TKRELColor EdgeColor;                                /* colour at the rim (writable) */
} TEffect;
typedef TEffect* PEffect;

/* A luminescence of Count rim segments (0 draws nothing; above 65536, 65536 are drawn) and
   Radius world units, centre colour fading to the rim colour. Nil when memory runs out. */
KREL_API PEffect krelAddLuminescenceEffect(uint32_t Count, float Radius, TKRELColor CenterColor,
                                           TKRELColor EdgeColor);
/* Deletes an effect; sprite slots that hold it are not cleared (the application does) but draw
   nothing from then on. A pointer not in the effect list is ignored. */
KREL_API void krelDeleteEffect(PEffect Effect);
/* Deletes every effect. */
KREL_API void krelClearEffects(void);

/* ---------------------------------------------------------------------------------------------
 * Sprites
 *
 * One list per kind; a record's ZLevel decides in which pass it is drawn. Positions and sizes
 * are in world units; the centre of a sprite is (X + Width/2, Y + Height/2).
 * ------------------------------------------------------------------------------------------- */

/* Play mode of an animated sprite. */
typedef uint8_t TAnimType;
enum {
    atLoopForward,    /* FirstFrame..LastFrame, then again from FirstFrame */
    atLoopBack,       /* LastFrame..FirstFrame, then again from LastFrame */
    atOneForward,     /* counts up until Frame reaches LastFrame, then stops */
    atOneBack,        /* counts down until Frame reaches FirstFrame, then stops */
    atOneShotForward, /* counts up to LastFrame; the draw that finds it there deletes it */
    atNone            /* Frame stays as it is */
};

/* Easy sprite: an upright textured (or white) quad. */
typedef struct TEasySprite {
    float X;            /* left edge (writable) */
    float Y;            /* edge with the smaller y (writable) */
    float Width;        /* width (writable); 0.5 at creation */
    float Height;       /* height (writable); 0.5 at creation */
    uint8_t ZLevel;     /* z level it is drawn in (writable); 0 at creation */
    PTexture Texture;   /* texture drawn, nil = none (writable) */
    uint8_t UseEffects; /* the effect slots are drawn with the sprite (writable) */
    PEffect Effects[3]; /* effect slots, nil = empty (writable) */
} TEasySprite;
typedef TEasySprite* PEasySprite;

/* Extended sprite: rotation, free corners, colour and texture window. Blending is on only with
   an alpha texture. */
typedef struct TSpriteEx {
    float X, Y, Width, Height; /* (writable); Width and Height 0.5 at creation */
    uint8_t ZLevel;            /* (writable) */
    PTexture Texture;          /* (writable) */
    uint8_t UseEffects;        /* (writable) */
    PEffect Effects[3];        /* (writable) */
    float Angle; /* degrees about the centre, counter-clockwise in a y-up view (writable) */
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4; /* corners, from krelNotifySprite or the application */
    uint8_t Transformed;                  /* draw from the stored corners (writable) */
    float ColorR, ColorG, ColorB, ColorA; /* colour (writable); 1, 1, 1, 1 at creation */
    float TexX;                           /* texture s at the left edge (writable); 0 */
    float TexY;                           /* texture t at corners 2 and 3 (writable); 0 */
    float TexWidth;                       /* width of the texture window (writable); 1 */
    float TexHeight;                      /* height of the texture window (writable); 1 */
} TSpriteEx;
typedef TSpriteEx* PSpriteEx;

/* Animated sprite: one cell of a FramesX x FramesY grid of frames, stepped on the out port's
   frame time (real milliseconds). Frame rows are counted from t = 0 (the first stored row of
   the image). Without a texture it is drawn as a plain coloured quad. */
typedef struct TAnimSprite {
    float X, Y, Width, Height;            /* (writable); Width and Height 0.5 at creation */
    uint8_t ZLevel;                       /* (writable) */
    PTexture Texture;                     /* (writable) */
    uint8_t UseEffects;                   /* (writable) */
    PEffect Effects[3];                   /* (writable) */
    float Angle;                          /* as in TSpriteEx (writable) */
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4; /* as in TSpriteEx */
    uint8_t Transformed;                  /* as in TSpriteEx (writable) */
    float ColorR, ColorG, ColorB, ColorA; /* colour (writable); 1, 1, 1, 1 at creation */
    uint16_t FramesX;                     /* frame columns (writable); 1 at creation */
    uint16_t FramesY;                     /* frame rows (writable); 1 at creation */
    uint16_t Frame;                       /* frame shown; advanced by the engine (writable) */
    uint16_t Reserved;                    /* not interpreted; 1 at creation */
    int32_t FrameDelay;     /* ms between steps, negative = every draw (writable); -1 */
    uint16_t FirstFrame;    /* first frame of the played range (writable) */
    uint16_t LastFrame;     /* last frame of the played range (writable) */
    TAnimType AnimType;     /* play mode (writable); atLoopForward at creation */
    uint32_t LastFrameTime; /* frame time of the last step; engine-maintained */
} TAnimSprite;
typedef TAnimSprite* PAnimSprite;

/* Draws a user object with OpenGL in the world coordinates of the out port; no argument. */
typedef void (*TUserProc)(void);

/* User object: drawn by the application's procedure. */
typedef struct TUserObject {
    uint8_t ZLevel;     /* (writable) */
    TUserProc Proc;     /* drawing procedure, nil = nothing drawn (writable) */
    uint8_t UseEffects; /* (writable) */
    PEffect Effects[3]; /* (writable) */
} TUserObject;
typedef TUserObject* PUserObject;

/* Sets how many z levels are drawn (0 up to Count - 1, counted in a byte: 0 draws 0..255); 3 at
   load. Buttons and sliders at or above Count do not react to the mouse. */
KREL_API void krelSetZLevelsCount(uint8_t Count);
/* Add a sprite at (X, Y) on z level 0. Nil when memory runs out. */
KREL_API PEasySprite krelAddEasySprite(float X, float Y);
KREL_API PSpriteEx krelAddSpriteEx(float X, float Y);
KREL_API PAnimSprite krelAddAnimSprite(float X, float Y);
/* Adds a user object on ZLevel drawn by Proc (may be nil). Nil when memory runs out. */
KREL_API PUserObject krelAddUserObject(uint8_t ZLevel, TUserProc Proc);
/* Delete a record of the kind's own list; anything else (nil too) is ignored. Effects in its
   slots stay alive. */
KREL_API void krelDeleteEasySprite(PEasySprite Sprite);
KREL_API void krelDeleteSpriteEx(PSpriteEx Sprite);
KREL_API void krelDeleteAnimSprite(PAnimSprite Sprite);
KREL_API void krelDeleteUserObject(PUserObject Sprite);
/* Delete every record of a kind. */
KREL_API void krelClearEasySprites(void);
KREL_API void krelClearExSprites(void);
KREL_API void krelClearAnimSprites(void);
KREL_API void krelClearUserObjects(void);
/* Computes the corners X1..Y4 from X, Y, Width, Height and Angle; takes a PAnimSprite too. */
KREL_API void krelNotifySprite(PSpriteEx Sprite);
/* Sets Height (ByWidth) or Width of an easy, extended or animated sprite from the proportions
   of its texture; nothing without a texture or with a texture of zero size. */
KREL_API void krelProportionalImageSprite(void* Sprite, uint8_t ByWidth);

/* ---------------------------------------------------------------------------------------------
 * Fonts and text sprites
 *
 * A font's atlas is one row of WidthCount cells (cell k = code FirstChar + k, full height),
 * read from an image; glyph c advances by Widths[c - FirstChar] * CharWidth / 100 (CharWidth
 * where there is no entry) plus Spacing; a carriage return goes back to X, a line feed down by
 * CharHeight + LineSpacing; codes outside FirstChar..LastChar take no space.
 * ------------------------------------------------------------------------------------------- */

typedef struct TFont {
    PTexture Texture;    /* the atlas; nil when its image could not be read */
    uint16_t FirstChar;  /* first character code in the atlas */
    uint16_t LastChar;   /* last character code in the atlas */
    float CellWidth;     /* width of a cell in texture coordinates, 1 / WidthCount */
    uint16_t WidthCount; /* cells in the atlas and entries in Widths */
    uint8_t* Widths;     /* advance of code FirstChar + k in percent of CharWidth */
} TFont;
typedef TFont* PFont;

/* Reads a metrics file (little-endian 16-bit WidthCount, FirstChar, LastChar, then WidthCount
   bytes of widths) and its atlas image through krelAddTexture (linear, alpha, tmModulate; a
   font without texture when the image cannot be read). Nil when the metrics file cannot be
   read, is shorter than its header and widths, or has a WidthCount of 0 (with KREL_LOG=stderr,
   a line saying why on standard error). */
KREL_API PFont krelLoadFont(const char* FontFile, const char* TextureFile);
/* Frees the font; its atlas texture stays in the texture table. Nil or a pointer that is no
   live font is ignored. Text sprites that still use it draw nothing. */
KREL_API void krelFreeFont(PFont Font);

typedef struct TTextSprite {
    float X;           /* left end of the lines (writable); 0 at creation */
    float Y;           /* top of the first line (writable); 0 at creation */
    float CharWidth;   /* glyph width for a Widths entry of 100 (writable); 0.1 */
    float CharHeight;  /* glyph and line height (writable); 1 */
    uint8_t ZLevel;    /* (writable) */
    char* Text;        /* the engine's copy of the text (see krelSetTextToSprite) */
    PFont Font;        /* font to draw with, nil = not drawn (writable) */
    int32_t Length;    /* characters drawn from Text (writable, at most its length) */
    float Spacing;     /* extra advance after each glyph (writable) */
    float LineSpacing; /* extra drop at a line feed (writable) */
    float ColorR, ColorG, ColorB, ColorA; /* text colour (writable); 1, 1, 1, 1 */
    float BlinkR, BlinkG, BlinkB, BlinkA; /* second colour while blinking (writable) */
    uint16_t BlinkTime;                   /* ms of each blink phase, 0 = none (writable) */
    int32_t BlinkCounter;                 /* blink phase; engine-maintained while blinking */
} TTextSprite;
typedef TTextSprite* PTextSprite;

/* Adds a text sprite with a copy of Text (nil: no text). Nil when memory runs out. */
KREL_API PTextSprite krelAddTextSprite(const char* Text);
/* Replaces the sprite's copy of its text (nil: no text). A sprite not in the list is ignored. */
KREL_API void krelSetTextToSprite(const char* Text, PTextSprite Sprite);
/* Delete one text sprite (with its copy of the text) / all of them. */
KREL_API void krelDeleteTextSprite(PTextSprite Sprite);
KREL_API void krelClearTextSprites(void);

/* ---------------------------------------------------------------------------------------------
 * Buttons and sliders (image only; they react to the left mouse button over the window)
 * ------------------------------------------------------------------------------------------- */

/* State of a button; also the index of its image in the texture's strip. */
typedef uint8_t TButtonState;
enum {
    bsNormal,  /* idle */
    bsDown,    /* pressed; for a check box: checked */
    bsEnabled, /* the pointer is over it (hot) */
    bsDisabled /* left alone by the mouse */
};
/* What the mouse did to a button (its OnChange argument). */
typedef uint8_t TButtonChanges;
enum {
    bchEnable,    /* became hot */
    bchDisable,   /* stopped being hot or pressed */
    bchMouseDown, /* pressed, or check box toggled */
    bchMouseUp    /* push button released over it */
};
typedef uint8_t TButtonType;
enum { btStandart, btCheckBox };
typedef uint8_t TSliderType;
enum {
    stSlider,        /* knob, draggable */
    stProgress,      /* bar, not draggable */
    stSliderProgress /* bar, draggable */
};
typedef void (*TButtonChangesProc)(TButtonChanges Change);
typedef void (*TSliderChangesProc)(uint8_t Value);

typedef struct TButtonSprite {
    float X, Y;                  /* top-left corner (writable) */
    float Width;                 /* (writable); 1 at creation */
    float Height;                /* (writable); 0.25 at creation */
    uint8_t ZLevel;              /* (writable) */
    PTexture Texture;            /* strip of StateFrames images, nil = white (writable) */
    uint8_t StateFrames;         /* images in the strip (writable); 2 at creation */
    TButtonState State;          /* current state (writable) */
    TButtonChangesProc OnChange; /* called on each change, nil = none (writable) */
    TButtonType ButtonType;      /* btStandart or btCheckBox (writable) */
} TButtonSprite;
typedef TButtonSprite* PButtonSprite;

typedef struct TSliderSprite {
    float X, Y;                  /* top-left corner (writable) */
    float Width;                 /* (writable); 1 at creation */
    float Height;                /* (writable); 0.25 at creation */
    uint8_t ZLevel;              /* (writable) */
    PTexture Texture;            /* left half background, right half knob or bar (writable) */
    uint8_t TrackPercent;        /* track length in percent of Width (writable); 90 */
    uint8_t Value;               /* 0..100 (writable) */
    float Angle;                 /* rotation in degrees, drawing only (writable) */
    TSliderType SliderType;      /* (writable); stSlider at creation */
    TSliderChangesProc OnChange; /* called with the new Value, nil = none (writable) */
    uint8_t BackgroundOnTop;     /* background drawn over the knob or bar (writable) */
} TSliderSprite;
typedef TSliderSprite* PSliderSprite;

/* Add a button / slider at (X, Y) on z level 0. Nil when memory runs out. */
KREL_API PButtonSprite krelAddButtonSprite(float X, float Y);
KREL_API PSliderSprite krelAddSliderSprite(float X, float Y);
/* Delete one of the list (others, nil too, are ignored) / all of them. */
KREL_API void krelDeleteButtonSprite(PButtonSprite Button);
KREL_API void krelClearButtonSprites(void);
KREL_API void krelDeleteSliderSprite(PSliderSprite Slider);
KREL_API void krelClearSliderSprites(void);

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_LEGACY_H */
