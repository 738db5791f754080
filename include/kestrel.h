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

#include "kestrel_types.h" /* KREL_API, points, colours and their constructors, DIJOYSTATE2 */

#ifdef __cplusplus
extern "C" {
#endif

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
   compression, or Size too small for the blocks; bytes beyond the blocks are ignored). */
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
 * Layers and sprites
 *
 * Every drawable record lives on one of 32 layers (0..31); higher layers are drawn over lower
 * ones, and a layer draws its records in the order of their slots. Records start with a common
 * header; fields marked (writable) may be changed by the application between frames. Positions
 * and sizes are in world units; the centre of a record is (X + Width/2, Y + Height/2).
 * ------------------------------------------------------------------------------------------- */

/* Kind tag of a record on a layer. Sliders are tagged 6 (no enumerator); a record tagged 7 or
   more stays on its layer but is not drawn. */
typedef uint8_t TSpriteType;
enum { stEasySprite, stSpriteEx, stAnimSprite, stUserObject, stTextSprite, stButtonSprite };

/* Play mode of an animated sprite. */
typedef uint8_t TAnimType;
enum {
    atLoopForward, /* FirstFrame..LastFrame, then again from FirstFrame */
    atLoopBack,    /* LastFrame..FirstFrame, then again from LastFrame */
    atOneForward,  /* counts up until Frame reaches LastFrame, then stops */
    atOneBack,     /* counts down until Frame reaches FirstFrame, then stops */
    atNone         /* Frame stays as it is */
};

/* An effect hung into a sprite's effect slots (defined in the Effects section). */
typedef struct TEffect TEffect;
typedef TEffect* PEffect;

/* Easy sprite: an upright textured (or white) quad. */
typedef struct TEasySprite {
    TSpriteType SpriteType; /* kind tag; set by the engine */
    void** Slot;            /* layer element holding the record; engine-maintained */
    float X;                /* left edge (writable) */
    float Y;                /* edge with the smaller y (writable) */
    float Width;            /* width (writable); 0.5 at creation */
    float Height;           /* height (writable); 0.5 at creation */
    uint8_t Layer;          /* layer holding the record; change it with krelChangeSpriteLayer */
    PTexture Texture;       /* texture drawn, nil = none (writable) */
    uint8_t UseEffects;     /* the effect slots are drawn with the sprite (writable) */
    PEffect Effects[3];     /* effect slots, nil = empty (writable) */
} TEasySprite;
typedef TEasySprite* PEasySprite;

/* Extended sprite: rotation, free corners, colours, gradient, outline, texture window. */
typedef struct TSpriteEx {
    TSpriteType SpriteType;
    void** Slot;
    float X, Y, Width, Height; /* (writable); Width and Height 0 at creation */
    uint8_t Layer;
    PTexture Texture;   /* (writable) */
    uint8_t UseEffects; /* (writable) */
    PEffect Effects[3]; /* (writable) */
    float Angle;        /* degrees about the centre, counter-clockwise in a y-up view (writable) */
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4; /* corners, from krelNotifySprite or the application */
    uint8_t Transformed;                  /* draw from the stored corners (writable) */
    uint8_t Gradient;  /* corners 1 and 4 take Color, corners 2 and 3 Color2 (writable) */
    uint8_t Wireframe; /* outline of LineWidth pixels instead of a filled quad (writable) */
    TKRELColor Color;  /* main colour (writable); 1, 1, 1, 1 at creation */
    TKRELColor Color2; /* second colour of the gradient (writable); 0, 0, 0, 0 at creation */
    float LineWidth;   /* outline width in pixels (writable); 1 at creation */
    float TexX;        /* texture s at the left edge (writable); 0 at creation */
    float TexY;        /* texture t at corners 2 and 3 (writable); 0 at creation */
    float TexWidth;    /* width of the texture window (writable); 1 at creation */
    float TexHeight;   /* height of the texture window (writable); 1 at creation */
} TSpriteEx;
typedef TSpriteEx* PSpriteEx;

/* Animated sprite: one cell of a FramesX x FramesY grid of frames, stepped on the engine
   clock. Frame 0 is the top-left cell; frames run along a row, then down. Without a texture it
   is neither drawn nor animated. */
typedef struct TAnimSprite {
    TSpriteType SpriteType;
    void** Slot;
    float X, Y, Width, Height; /* (writable); Width and Height 0 at creation */
    uint8_t Layer;
    PTexture Texture;   /* (writable) */
    uint8_t UseEffects; /* (writable) */
    PEffect Effects[3]; /* (writable) */
    float Angle;        /* as in TSpriteEx (writable) */
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4; /* as in TSpriteEx */
    uint8_t Transformed;                  /* as in TSpriteEx (writable) */
    float ColorR, ColorG, ColorB, ColorA; /* drawing colour (writable); 1, 1, 1, 1 at creation */
    uint16_t FramesX;                     /* frame columns (writable); 1 at creation */
    uint16_t FramesY;                     /* frame rows (writable); 1 at creation */
    uint16_t Frame;                       /* frame shown; advanced by the engine (writable) */
    uint16_t Reserved;                    /* not interpreted; 1 at creation */
    int32_t FrameDelay;     /* ms between steps, negative = every draw (writable); -1 */
    uint16_t FirstFrame;    /* first frame of the played range (writable) */
    uint16_t LastFrame;     /* last frame of the played range (writable) */
    TAnimType AnimType;     /* play mode (writable); atNone at creation */
    uint32_t LastFrameTime; /* engine time of the last step; engine-maintained */
} TAnimSprite;
typedef TAnimSprite* PAnimSprite;

struct TUserObject;
/* Draws a user object with OpenGL, in world units relative to (X, Y) of the object, rotated by
   its Angle; it must leave the matrix stack and the enable state as it found them. */
typedef void (*TUserObjectProc)(uint32_t UserData, struct TUserObject* Obj);

/* User object: drawn by the application's callback. */
typedef struct TUserObject {
    TSpriteType SpriteType;
    void** Slot;
    float X, Y;          /* translation before the callback (writable); 0 at creation */
    float Width, Height; /* used by the hit tests and effects only (writable) */
    uint8_t Layer;
    TUserObjectProc Proc; /* drawing callback, nil = nothing drawn (writable) */
    uint8_t UseEffects;   /* (writable) */
    PEffect Effects[3];   /* (writable) */
    float Angle;          /* rotation in degrees before the callback (writable) */
    uint32_t UserData;    /* handed to Proc (writable) */
} TUserObject;
typedef TUserObject* PUserObject;

/* Add a sprite at (X, Y) on Layer (0..31). Nil when Layer is above 31 or memory runs out. */
KREL_API PEasySprite krelAddEasySprite(float X, float Y, uint8_t Layer);
KREL_API PSpriteEx krelAddSpriteEx(float X, float Y, uint8_t Layer);
KREL_API PAnimSprite krelAddAnimSprite(float X, float Y, uint8_t Layer);
/* Adds a user object at (0, 0) drawn by Proc (may be nil). Nil as krelAddEasySprite. */
KREL_API PUserObject krelAddUserObject(uint8_t Layer, TUserObjectProc Proc);
/* Delete a sprite; each accepts a record of any of the four sprite kinds. Nil, text sprites,
   buttons and sliders are ignored. Effects in its slots stay alive. */
KREL_API void krelDeleteEasySprite(PEasySprite Sprite);
KREL_API void krelDeleteSpriteEx(PSpriteEx Sprite);
KREL_API void krelDeleteAnimSprite(PAnimSprite Sprite);
KREL_API void krelDeleteUserObject(PUserObject Sprite);
/* Moves a registered record of any kind to the lowest free slot of NewLayer (a new last slot
   when none is free). Nil or NewLayer above 31 is ignored. */
KREL_API void krelChangeSpriteLayer(void* Sprite, uint8_t NewLayer);
/* Deletes every record on Layer and releases the layer's slots; above 31 is ignored. */
KREL_API void krelClearLayer(uint8_t Layer);
/* krelClearLayer for layers 0 to 31. */
KREL_API void krelClearAllLayers(void);
/* The current out port draws layers FirstLayer .. FirstLayer + Count - 1 (Count at least 1). */
KREL_API void krelSetZLevels(uint8_t FirstLayer, uint8_t Count);
/* Computes the corners X1..Y4 from X, Y, Width, Height and Angle; takes a PAnimSprite too. */
KREL_API void krelNotifySprite(PSpriteEx Sprite);
/* Sets Height (ByWidth) or Width from the proportions of the record's texture. Only easy,
   extended and animated sprites and sliders; nothing without a texture or with a texture of
   zero size. */
KREL_API void krelProportionalImageSprite(void* Sprite, uint8_t ByWidth);

/* Hit tests of any record on a layer, by its unrotated rectangle or its centre. */
/* True when (X, Y) lies strictly inside the rectangle (an edge is outside). */
KREL_API uint8_t krelPointInSprite(const void* Sprite, float X, float Y);
/* True when (X, Y) is nearer than Radius to the centre. */
KREL_API uint8_t krelPointInSphereSprite(const void* Sprite, float X, float Y, float Radius);
/* True when the rectangles overlap (touching edges do not). */
KREL_API uint8_t krelCollideSpritesRects(const void* Sprite1, const void* Sprite2);
/* True when the centres are nearer than Radius. */
KREL_API uint8_t krelCollideSpritesSpheres(const void* Sprite1, const void* Sprite2, float Radius);
/* As krelCollideSpritesSpheres; Push (always written) is the move of Sprite2 that puts the
   centres Radius apart along the line through them, (0, 0) when the centres coincide. */
KREL_API uint8_t krelCollideSpritesSpheres2(const void* Sprite1, const void* Sprite2, float Radius,
                                            TKrelPoint* Push);

/* ---------------------------------------------------------------------------------------------
 * Input
 * ------------------------------------------------------------------------------------------- */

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
