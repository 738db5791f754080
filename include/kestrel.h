/*
 * KestrelLib 0.8.1 - public interface.
 *
 * A 2D engine over OpenGL 1.x.  Every object the engine hands out is a plain record that the
 * engine allocates and owns; the application edits its fields in place through the returned
 * pointer.  Nothing is thrown across this interface: a function that can fail says what it
 * returns then.  Usable from C99 and C++.
 *
 * Types: Single float, Double double, Byte/Boolean uint8_t, Word uint16_t, SmallInt int16_t,
 * LongWord uint32_t, LongInt int32_t.  Enumerations are one byte.
 */
#ifndef KESTREL_H
#define KESTREL_H

#include <stdint.h>

#if defined(KREL_BUILDING_LIBRARY)
#define KREL_API __attribute__((visibility("default")))
#else
#define KREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * Shared types
 * ------------------------------------------------------------------------------------------- */

typedef struct TKrelPoint {
    float x, y;
} TKrelPoint;
typedef TKrelPoint* PKrelPoint;
typedef struct TKrelRect {
    float Left, Top, Right, Bottom;
} TKrelRect;
typedef TKrelRect* PKrelRect;
typedef struct TKrelRect2 {
    float Left, Top, Right, Bottom;
} TKrelRect2;
typedef TKrelRect2* PKrelRect2;
typedef struct TKRELColor {
    float r, g, b, a;
} TKRELColor;
typedef TKRELColor* PKRELColor;

/* Record constructors: part of the application's copy of the interface, not of the library. */
static inline TKrelPoint krelPoint(float x, float y) {
    TKrelPoint p;
    p.x = x;
    p.y = y;
    return p;
}
static inline TKrelRect krelRect(float a, float b, float c, float d) {
    TKrelRect r;
    r.Left = a;
    r.Top = b;
    r.Right = c;
    r.Bottom = d;
    return r;
}
static inline TKRELColor krelColor(float r, float g, float b, float a) {
    TKRELColor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

/* ---------------------------------------------------------------------------------------------
 * Lifecycle and frame
 * ------------------------------------------------------------------------------------------- */

/* Options word of krelInit / krelInit2. */
enum {
    optTopMost = 0x0001,           /* window kept above all others (run-time switch) */
    optFullScreen = 0x0002,        /* borderless maximised pop-up (run-time switch) */
    optHideCursor = 0x0004,        /* system mouse cursor hidden (run-time switch) */
    optNoClear = 0x0008,           /* colour buffer not cleared before a frame (run-time switch) */
    optChangeDisplayMode = 0x0010, /* with optFullScreen: switch the display to Width x Height */
    optDevIL = 0x0020,             /* read images through DevIL; cleared when it cannot be bound */
    optInputsTimer = 0x0040,       /* start the input timer that drives the TInputs_proc */
    optDirectInput = 0x0080,       /* the input thread polls keyboard, mouse and joystick */
    optVSync = 0x0100,             /* swaps wait for the vertical retrace (run-time switch) */
    optNoLog = 0x0400              /* no log file is created or written */
};

/* Callbacks of the TCallProcs slots 0..3; any slot may be nil. */
typedef int32_t (*TClient_wnd_proc)(uint32_t Msg, int32_t WParam, int32_t LParam); /* slot 0 */
typedef void (*TRender_proc)(uint8_t OutPort);  /* slot 1: end of frame, before the swap */
typedef void (*TInputs_proc)(uint32_t Elapsed); /* slot 2: once per input period */
typedef uint8_t (*TClose_func)(void);           /* slot 3: once, while the window goes */
typedef void (*TTimer_proc)(uint32_t Elapsed);  /* timers: engine ms since the previous call */
typedef void* TCallProcs[4];
typedef TCallProcs* PCallProcs;

/* How transparent fragments are discarded (krelSetAlphaTest). */
typedef uint8_t TAlphaTest;
enum {
    atAll,       /* alpha test off: every fragment drawn */
    atPrecision, /* only fully transparent fragments dropped */
    atMask       /* only fully opaque fragments drawn */
};

/* Stand-alone start-up: creates the engine window and its rendering context. Procs may be nil.
   Returns the window handle (0 when the window could not be created). */
KREL_API uint32_t krelInit(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                           int32_t Height, const char* Caption, uint32_t Interval);
/* Embedded start-up: the engine window becomes a child of the X11 window Parent; rendering
   starts at once (the host calls krelRender). Returns the window handle, 0 on failure. */
KREL_API uint32_t krelInit2(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                            int32_t Height, uint32_t Parent, uint32_t Interval);
/* Runs the message loop and draws every enabled out port until the engine is torn down. */
KREL_API void krelStart(void);
/* Draws one frame of the current out port; does nothing before the engine runs. */
KREL_API void krelRender(void);
/* Asks the engine window to tear the engine down; krelStart then returns. */
KREL_API void krelExit(void);
/* Tears the engine down without the window (embedded use); harmless when already done. */
KREL_API void krelDestroy(void);
/* Toggles the pause of the engine clock. */
KREL_API void krelPause(void);
/* Hands out the addresses of the engine clock (EngineTime, FrameStep ms); read only. */
KREL_API void krelGetTimes(uint32_t** TimePtr, uint32_t** StepPtr);
/* Switches one run-time option on / off; false (and nothing changed) for any other value. */
KREL_API uint8_t krelIncludeOpt(uint16_t Option);
KREL_API uint8_t krelExcludeOpt(uint16_t Option);
/* Sets the clear colour to (R, G, B, 1). */
KREL_API void krelSetClearColor(float R, float G, float B);
/* Sets the alpha test mode; values above atMask keep the previous function. */
KREL_API void krelSetAlphaTest(TAlphaTest Mode);
/* Replaces callback slot Index (0..3); other indexes are ignored. Proc may be nil. */
KREL_API void krelRegisterProc(int32_t Index, void* Proc);

/* ---------------------------------------------------------------------------------------------
 * Log ("krel.log" next to the executable)
 * ------------------------------------------------------------------------------------------- */

/* Appends Text and a line end; OpenFile / CloseFile bracket a block. Nothing with optNoLog. */
KREL_API void krelWriteLogString(const char* Text, uint8_t OpenFile, uint8_t CloseFile);

/* ---------------------------------------------------------------------------------------------
 * Out ports (viewports with a world window and a layer range)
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
    uint8_t FirstLayer;     /* first layer drawn (writable) */
    uint8_t LastLayer;      /* last layer drawn, inclusive (writable) */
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
/* Enables a further out port; nil when four are enabled. */
KREL_API POutPort krelAddOutPort(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                 uint16_t FrameInterval);
/* Disables an out port; nil or an already disabled one is ignored. */
KREL_API void krelDeleteOutPort(POutPort OutPort);
/* Makes the main out port's rectangle and world window the current GL viewport and projection. */
KREL_API void krelApplyMainOutPortChanges(void);
/* Converts a client pixel (y from the top) into world coordinates of the current out port. */
KREL_API void krelGetWorldCoord(int16_t X, int16_t Y, float* WX, float* WY);
/* Switches the GL scissor test; Second has no effect. */
KREL_API void krelScissorTest(uint8_t Enable, uint8_t Second);

/* ---------------------------------------------------------------------------------------------
 * Timers
 * ------------------------------------------------------------------------------------------- */

/* Starts a timer on its own thread; Synchronous ones run at the start of the next frame.
   Returns the slot 0..3, or -1 when all four are in use. */
KREL_API int32_t krelAddTimer(uint8_t Synchronous, TTimer_proc Proc, uint32_t Interval);
/* Stops the timer in slot Index; other indexes are ignored. */
KREL_API void krelDeleteTimer(int32_t Index);

/* ---------------------------------------------------------------------------------------------
 * Textures
 * ------------------------------------------------------------------------------------------- */

/* Texture filters: magnification / minification. The MM filters need mipmap levels; a texture
   without them is drawn untextured. */
typedef uint8_t TTextureFilter;
enum {
    tfLinear,   /* GL_LINEAR / GL_LINEAR */
    tfNearest,  /* GL_NEAREST / GL_NEAREST */
    tfMMLinear, /* GL_LINEAR / GL_LINEAR_MIPMAP_NEAREST */
    tfMMNearest /* GL_NEAREST / GL_NEAREST_MIPMAP_NEAREST */
};

/* Texture environment mode set each time a texture is applied. */
typedef uint8_t TTextureMode;
enum {
    tmDecal,    /* GL_DECAL */
    tmModulate, /* GL_MODULATE */
    tmBlend,    /* GL_BLEND */
    tmReplace   /* GL_REPLACE */
};

/* S3TC storage of a texture (tcqNone: plain pixels). */
typedef uint8_t TTextureCompressionQuality;
enum { tcqNone, tcqRGB_DXT1, tcqRGBA_DXT1, tcqRGBA_DXT3, tcqRGBA_DXT5 };

/* A texture of the engine's texture table. The application may read every field; the engine
   owns and frees the record. */
typedef struct TTexture {
    void* Pixels;          /* pixel copy kept after the upload, nil when none */
    uint32_t Width;        /* width of level 0 as uploaded */
    uint32_t Height;       /* height of level 0 as uploaded */
    uint8_t Alpha;         /* applying it also enables blending and the alpha test */
    TTextureFilter Filter; /* filter chosen at creation */
    TTextureMode Mode;     /* environment mode set when applied */
    uint32_t GLTexture;    /* OpenGL texture object name */
    uint32_t ILImage;      /* DevIL image name when read through DevIL, else 0 */
    uint8_t BitsPerPixel;  /* 24 = RGB, anything else = RGBA */
} TTexture;
typedef TTexture* PTexture;

/* Uploads pixels already in memory (rows bottom to top, R G B [A], no padding) or, with a
   Compression other than tcqNone, Size bytes of S3TC blocks. The buffer is not kept. Returns
   the new texture; nil only when compressed data cannot be taken (driver without S3TC and
   compression, or Size too small for the blocks). */
KREL_API PTexture krelAddDirectTexture(const void* Pixels, uint32_t Size, uint32_t Width,
                                       uint32_t Height, uint8_t BitsPerPixel, TTextureFilter Filter,
                                       TTextureMode Mode, TTextureCompressionQuality Compression,
                                       uint8_t Alpha);
/* Enables texturing and binds Texture (with blending and the alpha test when its Alpha is set)
   and sets its environment mode. Nil is ignored. */
KREL_API void krelApplyTexture(PTexture Texture);
/* Disables the alpha test, blending and texturing. */
KREL_API void krelUnApplyTexture(void);
/* Deletes a texture and frees its record; a pointer not in the table (nil too) is ignored. */
KREL_API void krelDeleteTexture(PTexture Texture);
/* Deletes every texture; with optDevIL also releases the DevIL library. */
KREL_API void krelClearTextures(void);
/* Reads an image file into a new texture: through DevIL with optDevIL, otherwise ".bmp"
   (24/32-bit uncompressed) and ".tga" (types 2 and 10) files. Without MipMaps the image is
   scaled to power-of-two sizes (at most 4096). FreePixels drops the pixel copy after upload.
   Returns nil when the file cannot be read. */
KREL_API PTexture krelAddTexture(const char* FileName, TTextureFilter Filter, TTextureMode Mode,
                                 TTextureCompressionQuality Compression, uint8_t Alpha,
                                 uint8_t FreePixels, uint8_t MipMaps);

/* ---------------------------------------------------------------------------------------------
 * Pack files ("KestrelPakage_v1": a directory of named zlib-compressed chunks)
 * ------------------------------------------------------------------------------------------- */

/* zlib level 0..9 with which a chunk was deflated (informative; the reader ignores it). */
typedef uint8_t TCPUCompressionQuality;
enum { l0, l1, l2, l3, l4, l5, l6, l7, l8, l9 };

/* One directory entry, 32 bytes, the same in memory and in the file. Read only. */
typedef struct TChunkHead {
    char Name[19];                  /* zero-padded; 19 characters leave no terminator */
    TCPUCompressionQuality Quality; /* zlib level of the chunk */
    uint32_t Offset;                /* file position of the chunk's zlib stream */
    uint32_t PackedSize;            /* bytes of the zlib stream */
    uint32_t UnpackedSize;          /* bytes it inflates to */
} TChunkHead;
typedef TChunkHead* PChunkHead;

/* An open pack. Read only; the file stays open (and locked) until krelClosePack. */
typedef struct TPackFile {
    uint32_t Count;     /* directory entries */
    TChunkHead* Chunks; /* the directory, Count entries; nil when empty */
    int32_t Handle;     /* the file's handle */
} TPackFile;
typedef TPackFile* PPackFile;

/* Opens a pack file without sharing and reads its directory. Nil when the file is missing,
   locked by another open, has another signature or a directory that does not fit the file. */
KREL_API PPackFile krelOpenPack(const char* FileName);
/* Reads the data chunk Name (the last directory entry of that name; stored names match with
   trailing spaces and control characters removed, case-sensitively). Returns a new block that
   the caller releases with free(), its length in *Size (Size may be nil); nil when there is no
   such chunk or it is damaged (*Size is not changed then). */
KREL_API void* krelReadChunk(PPackFile Pack, const char* Name, uint32_t* Size);
/* Reads the texture chunk Name into a new texture of the texture table (S3TC blocks are
   decoded on the CPU when the driver cannot take them). Nil when there is no such chunk or it
   is damaged; a chunk that cannot be read or inflated also beeps (1500 Hz, 500 ms). */
KREL_API PTexture krelReadTextureChunk(PPackFile Pack, const char* Name, TTextureFilter Filter,
                                       TTextureMode Mode, uint8_t Alpha);
/* Closes the file and frees the pack and its directory; nil is ignored. */
KREL_API void krelClosePack(PPackFile Pack);

/* ---------------------------------------------------------------------------------------------
 * Input
 * ------------------------------------------------------------------------------------------- */

/* Joystick state, every axis scaled to -100..100; a centred POV reads 0xFFFFFFFF, a pressed
   button 0x80. 272 bytes. */
typedef struct DIJOYSTATE2 {
    int32_t lX, lY, lZ, lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[128];
    int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    int32_t rglVSlider[2];
    int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
    int32_t rglASlider[2];
    int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    int32_t rglFSlider[2];
} DIJOYSTATE2;

/* The engine's input record; read at any time. */
typedef struct TInputs {
    uint8_t Keys[256];       /* key states, bit 7 = down (virtual keys, or scan codes) */
    uint32_t MouseDX;        /* device mouse x movement of the last period (two's complement) */
    uint32_t MouseDY;        /* device mouse y movement */
    uint32_t MouseWheel;     /* device wheel movement */
    uint8_t DIMouseLeft;     /* device mouse button 0 down */
    uint8_t DIMouseRight;    /* device mouse button 1 down */
    uint8_t JoystickPresent; /* a joystick was found and acquired */
    uint16_t MouseX;         /* cursor x, client pixels */
    uint16_t MouseY;         /* cursor y, client pixels from the top */
    uint8_t MouseLeft;       /* left button down in the last mouse message */
    uint8_t MouseRight;      /* right button down in the last mouse message */
    DIJOYSTATE2 Joystick;    /* the joystick's last state */
} TInputs;
typedef TInputs* PInputs;

/* The engine's input record; valid for the life of the library. */
KREL_API PInputs krelGetInputs(void);

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_H */
