/**
 * @file
 * KestrelLib 0.8.1 - public interface.
 *
 * A 2D engine over OpenGL 1.x.  Every object the engine hands out is a plain record that the
 * engine allocates and owns; the application edits its fields in place through the returned
 * pointer.  Nothing is thrown across this interface: a function that can fail says what it
 * returns then.  Calls that need the rendering context (textures, out ports, GL switches)
 * return nil or do nothing before krelInit / krelInit2 and after teardown.  Usable from C99
 * and C++.
 *
 * Deleting from callbacks: application code that the engine calls (callbacks, user-object
 * procedures, timer procedures) may delete or clear any record, or call krelDestroy.  A record
 * deleted while a frame is drawn or a message handled leaves its lists at once and is freed
 * when that frame or message ends, so the engine never reads freed memory; after krelDestroy
 * the engine stops at once and touches nothing more.  Start-up (krelInit, krelInit2) from such
 * code, or from a timer thread, is refused and returns 0.  A record that still points at a
 * deleted texture, a freed font or a deleted effect draws as if that pointer were nil: sprites,
 * widgets, the cursor and effects untextured (an animated sprite not at all), text and captions
 * not at all, the effect slot nothing.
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

/** @defgroup lifecycle Lifecycle and frame */
/** @{ */

/** Options word of krelInit / krelInit2. */
enum {
    optTopMost = 0x0001,    /**< window kept above all others (run-time switch) */
    optFullScreen = 0x0002, /**< borderless maximised pop-up (run-time switch) */
    optHideCursor = 0x0004, /**< system mouse cursor hidden (run-time switch) */
    optNoClear = 0x0008,    /**< colour buffer not cleared before a frame (run-time switch) */
    optChangeDisplayMode = 0x0010, /**< with optFullScreen: switch the display to Width x Height */
    optDevIL = 0x0020,       /**< read images through DevIL; cleared when it cannot be bound */
    optInputsTimer = 0x0040, /**< start the input timer that drives the TInputs_proc */
    optDirectInput = 0x0080, /**< the input thread polls keyboard, mouse and joystick */
    optVSync = 0x0100,       /**< swaps wait for the vertical retrace (run-time switch) */
    optNoLog = 0x0400        /**< no log file is created or written */
};

/* Callbacks of the TCallProcs slots 0..3; any slot may be nil. All of them, and the timers'
   except asynchronous ones, run on the thread that called krelInit / krelInit2. */
/** Slot 0: every message that reaches the engine window, before the engine's own handling; the
    result is ignored. The numbers are those of kestrel_platform.h. */
typedef int32_t (*TClient_wnd_proc)(uint32_t Msg, int32_t WParam, int32_t LParam);
/** Slot 1: the end of every frame, after all drawing and before the swap; OutPort is the index
    (0..3) of the out port just drawn. */
typedef void (*TRender_proc)(uint8_t OutPort);
/** Slot 2: once per input period (with optInputsTimer), at the start of a frame, right after
    the key states were read; Elapsed is the engine ms since its previous call. */
typedef void (*TInputs_proc)(uint32_t Elapsed);
/** Slot 3: once, while the window goes, after drawing and timers stopped and before anything is
    freed; the result is ignored. */
typedef uint8_t (*TClose_func)(void);
/** A timer's procedure (krelAddTimer); Elapsed is the engine ms since its previous call. */
typedef void (*TTimer_proc)(uint32_t Elapsed);
/** The callbacks handed to krelInit / krelInit2, by slot: a TClient_wnd_proc, a TRender_proc, a
    TInputs_proc and a TClose_func, each cast to void* (nil: none). */
typedef void* TCallProcs[4];
typedef TCallProcs* PCallProcs; /**< Pointer to a TCallProcs. */

/** How transparent fragments are discarded (krelSetAlphaTest). */
typedef uint8_t TAlphaTest;
enum {
    atAll,       /**< alpha test off: every fragment drawn */
    atPrecision, /**< only fully transparent fragments dropped */
    atMask       /**< only fully opaque fragments drawn */
};

/** Stand-alone start-up: creates the engine window, Width x Height pixels at (X, Y) with the
   title Caption, and its rendering context. Procs may be nil. With optInputsTimer the input
   thread makes the TInputs_proc (slot 2) run every Interval ms, at the start of the next frame
   on this thread (Interval is not used otherwise). Returns the window handle, or 0 when the
   window could not be created: with no display (DISPLAY unset, or a display that cannot be
   opened) the call returns 0 and the log (standard error when there is none) says why; the
   process goes on. */
KREL_API uint32_t krelInit(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                           int32_t Height, const char* Caption, uint32_t Interval);
/** Embedded start-up: the engine window becomes a child of the X11 window Parent at (X, Y);
   rendering starts at once (the host calls krelRender). Interval as for krelInit. Returns the
   window handle, 0 on failure. */
KREL_API uint32_t krelInit2(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                            int32_t Height, uint32_t Parent, uint32_t Interval);
/** Runs the message loop and draws every enabled out port until the engine is torn down. */
KREL_API void krelStart(void);
/** Draws one frame of the current out port; does nothing before the engine runs. */
KREL_API void krelRender(void);
/** Asks the engine window to tear the engine down; krelStart then returns. */
KREL_API void krelExit(void);
/** Tears the engine down without the window (embedded use); harmless when already done. */
KREL_API void krelDestroy(void);
/** Toggles the pause of the engine clock. */
KREL_API void krelPause(void);
/** Hands out the addresses of the engine clock (EngineTime, FrameStep ms); read only. */
KREL_API void krelGetTimes(uint32_t** TimePtr, uint32_t** StepPtr);
/** Switches one run-time option on (optTopMost, optFullScreen, optHideCursor, optNoClear,
   optVSync); false (and nothing changed) for any other value. */
KREL_API uint8_t krelIncludeOpt(uint16_t Option);
/** Switches one run-time option off; false (and nothing changed) for any other value. */
KREL_API uint8_t krelExcludeOpt(uint16_t Option);
/** Sets the clear colour to (R, G, B, 1). */
KREL_API void krelSetClearColor(float R, float G, float B);
/** Sets the alpha test mode; values above atMask keep the previous function. */
KREL_API void krelSetAlphaTest(TAlphaTest Mode);
/** Replaces callback slot Index (0..3); other indexes are ignored. Proc may be nil. */
KREL_API void krelRegisterProc(int32_t Index, void* Proc);
/** Writes what the engine window shows to the PNG file FileName (replaced whole): called from
   the end-of-frame callback, the frame being finished; elsewhere, the frame last drawn. False,
   with a log line saying why, without a window or when the file cannot be written. */
KREL_API uint8_t krelSaveFrame(const char* FileName);
/** Sets a run switch from code, as its environment variable would, for the next krelInit; the
   variable, when set, still decides. Name is one of KREL_FIXED_STEP, KREL_CAPTURE,
   KREL_CAPTURE_FRAMES, KREL_EXIT_AFTER, KREL_RECORD, KREL_REPLAY; Value nil or "" unsets it.
   False, with a log line saying why, for another name or a value the variable would refuse.
     KREL_FIXED_STEP=MS       the engine clock advances MS (1..1000) per frame of the main out
                              port, frames are drawn without waiting, timers fire between frames
                              at their times; the random seed is fixed
     KREL_CAPTURE=DIR         with KREL_CAPTURE_FRAMES=LIST (numbers and ranges a-b, commas;
                              frames of the main out port from 1): DIR/frame-NNNNNN.png each
     KREL_EXIT_AFTER=N        ends the program after frame N as krelExit does
     KREL_RECORD=FILE         writes the run's input, frame by frame, to FILE
     KREL_REPLAY=FILE         feeds FILE's input back at its frames; real input is ignored */
KREL_API uint8_t krelSetRunSwitch(const char* Name, const char* Value);
/** A seed for the program's own random numbers: the tick count, or under the fixed clock the
   same value in every run. */
KREL_API uint32_t krelGetRandomSeed(void);

/** @} */

/** @defgroup log Log ("krel.log" next to the executable) */
/** @{ */

/** Appends Text and a line end; OpenFile / CloseFile bracket a block. Nothing with optNoLog.
   Every load or open below that gives nil logs one line saying why:
   krelAddTexture("ship.png") failed: format needs optDevIL (...). With the environment variable
   KREL_LOG=stderr each line of the log also goes to standard error (so do failures before
   krelInit, when there is no log yet). */
KREL_API void krelWriteLogString(const char* Text, uint8_t OpenFile, uint8_t CloseFile);

/** @} */

/** @defgroup outports Out ports (viewports with a world window and a layer range) */
/** @{ */

/** An out port: a viewport of the window, the world window mapped onto it, and the layers it
   draws. The main out port (krelGetMainOutPort) covers the window with the world 0..4 x 0..3,
   y growing downwards, and draws layers 0 to 3. */
typedef struct TOutPort {
    int32_t X;              /**< viewport left, client pixels (writable) */
    int32_t Y;              /**< viewport bottom, pixels from the bottom (writable) */
    int32_t Width;          /**< viewport width (writable) */
    int32_t Height;         /**< viewport height (writable) */
    uint8_t Reserved;       /**< unused */
    uint16_t FrameInterval; /**< minimum ms between two frames, 0 = no cap (writable) */
    double Left;            /**< world x at the left edge (writable) */
    double Right;           /**< world x at the right edge (writable) */
    double Bottom;          /**< world y at the bottom edge (writable) */
    double Top;             /**< world y at the top edge (writable) */
    uint8_t FirstLayer;     /**< first layer drawn (writable) */
    uint8_t LastLayer;      /**< last layer drawn, inclusive (writable) */
    uint8_t Enabled;        /**< in use and drawn */
    uint32_t FPS;           /**< frames in the last completed second */
    uint32_t FrameCount;    /**< frames in the current second */
    uint32_t LastFrameTime; /**< tick count of the previous frame */
    uint32_t SecondTime;    /**< ms accumulated in the current second */
    uint32_t FrameTime;     /**< tick count at which the current frame began */
    uint32_t FrameDelta;    /**< ms from the previous frame to this one */
} TOutPort;
typedef TOutPort* POutPort; /**< Handle: a pointer to a TOutPort. */

/** The main out port (entry 0); valid for the life of the library. */
KREL_API POutPort krelGetMainOutPort(void);
/** Enables a further out port; nil when four are enabled or without a rendering context. */
KREL_API POutPort krelAddOutPort(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                 uint16_t FrameInterval);
/** Disables an out port; nil or an already disabled one is ignored. */
KREL_API void krelDeleteOutPort(POutPort OutPort);
/** Makes the main out port's rectangle and world window the current GL viewport and projection. */
KREL_API void krelApplyMainOutPortChanges(void);
/** Converts a client pixel (y from the top) into world coordinates of the current out port. */
KREL_API void krelGetWorldCoord(int16_t X, int16_t Y, float* WX, float* WY);
/** Switches the GL scissor test; Second has no effect. */
KREL_API void krelScissorTest(uint8_t Enable, uint8_t Second);

/** @} */

/** @defgroup timers Timers */
/** @{ */

/** Starts a timer on its own thread; Synchronous ones run at the start of the next frame.
   Returns the slot 0..3, or -1 when all four are in use. */
KREL_API int32_t krelAddTimer(uint8_t Synchronous, TTimer_proc Proc, uint32_t Interval);
/** Stops the timer in slot Index; other indexes are ignored. */
KREL_API void krelDeleteTimer(int32_t Index);

/** @} */

/** @defgroup textures Textures */
/** @{ */

/** Texture filters: magnification / minification. The MM filters need mipmap levels; a texture
   without them is drawn untextured. */
typedef uint8_t TTextureFilter;
enum {
    tfLinear,   /**< GL_LINEAR / GL_LINEAR */
    tfNearest,  /**< GL_NEAREST / GL_NEAREST */
    tfMMLinear, /**< GL_LINEAR / GL_LINEAR_MIPMAP_NEAREST */
    tfMMNearest /**< GL_NEAREST / GL_NEAREST_MIPMAP_NEAREST */
};

/** Texture environment mode set each time a texture is applied. */
typedef uint8_t TTextureMode;
enum {
    tmDecal,    /**< GL_DECAL */
    tmModulate, /**< GL_MODULATE */
    tmBlend,    /**< GL_BLEND */
    tmReplace   /**< GL_REPLACE */
};

/** S3TC storage of a texture (tcqNone: plain pixels). */
typedef uint8_t TTextureCompressionQuality;
enum {
    tcqNone,      /**< plain pixels */
    tcqRGB_DXT1,  /**< DXT1 without alpha */
    tcqRGBA_DXT1, /**< DXT1 with one bit of alpha */
    tcqRGBA_DXT3, /**< DXT3: explicit 4-bit alpha */
    tcqRGBA_DXT5  /**< DXT5: interpolated alpha */
};

/** A texture of the engine's texture table. The application may read every field; the engine
   owns and frees the record. */
typedef struct TTexture {
    void* Pixels;          /**< pixel copy kept after the upload, nil when none */
    uint32_t Width;        /**< width of level 0 as uploaded */
    uint32_t Height;       /**< height of level 0 as uploaded */
    uint8_t Alpha;         /**< applying it also enables blending and the alpha test */
    TTextureFilter Filter; /**< filter chosen at creation */
    TTextureMode Mode;     /**< environment mode set when applied */
    uint32_t GLTexture;    /**< OpenGL texture object name */
    uint32_t ILImage;      /**< DevIL image name when read through DevIL, else 0 */
    uint8_t BitsPerPixel;  /**< 24 = RGB, anything else = RGBA */
} TTexture;
typedef TTexture* PTexture; /**< Handle: a pointer to a TTexture. */

/** Uploads pixels already in memory (rows bottom to top, R G B [A], no padding) or, with a
   Compression other than tcqNone, Size bytes of S3TC blocks. The buffer is not kept. Returns
   the new texture; nil only without a rendering context or when compressed data cannot be
   taken (driver without S3TC and compression, or Size too small for the blocks; bytes beyond
   the blocks are ignored). */
KREL_API PTexture krelAddDirectTexture(const void* Pixels, uint32_t Size, uint32_t Width,
                                       uint32_t Height, uint8_t BitsPerPixel, TTextureFilter Filter,
                                       TTextureMode Mode, TTextureCompressionQuality Compression,
                                       uint8_t Alpha);
/** Enables texturing and binds Texture (with blending and the alpha test when its Alpha is set)
   and sets its environment mode. Nil is ignored. */
KREL_API void krelApplyTexture(PTexture Texture);
/** Disables the alpha test, blending and texturing. */
KREL_API void krelUnApplyTexture(void);
/** Deletes a texture and frees its record; a pointer not in the table (nil too) is ignored.
    Records that still use it draw untextured. */
KREL_API void krelDeleteTexture(PTexture Texture);
/** Deletes every texture; with optDevIL also releases the DevIL library. */
KREL_API void krelClearTextures(void);
/** Reads an image file into a new texture. PNG (and every other format DevIL reads) only with
   optDevIL, through libIL.so.1; a palette PNG keeps its transparency (32 bits per pixel).
   Without optDevIL: ".bmp" (24/32-bit uncompressed) and ".tga" (types 2 and 10) files, lower
   case; for PNG without DevIL, pack the image with krelpak and use krelReadTextureChunk.
   Without MipMaps the image is scaled to power-of-two sizes (at most 4096). FreePixels drops
   the pixel copy after upload. Returns nil (and logs why) when the file cannot be read, when a
   side exceeds the driver's largest texture size, or when the load would need more than
   512 MiB of memory at its peak. Only the first 255 characters of FileName are used; with
   optDevIL a longer name gives nil. */
KREL_API PTexture krelAddTexture(const char* FileName, TTextureFilter Filter, TTextureMode Mode,
                                 TTextureCompressionQuality Compression, uint8_t Alpha,
                                 uint8_t FreePixels, uint8_t MipMaps);

/** @} */

/** @defgroup packs Pack files ("KestrelPakage_v1": a directory of named zlib-compressed chunks) */
/** @{ */

/** zlib level 0..9 with which a chunk was deflated (informative; the reader ignores it). */
typedef uint8_t TCPUCompressionQuality;
enum { l0, l1, l2, l3, l4, l5, l6, l7, l8, l9 };

/** One directory entry, 32 bytes, the same in memory and in the file. Read only. */
typedef struct TChunkHead {
    char Name[19];                  /**< zero-padded; 19 characters leave no terminator */
    TCPUCompressionQuality Quality; /**< zlib level of the chunk */
    uint32_t Offset;                /**< file position of the chunk's zlib stream */
    uint32_t PackedSize;            /**< bytes of the zlib stream */
    uint32_t UnpackedSize;          /**< bytes it inflates to */
} TChunkHead;
typedef TChunkHead* PChunkHead; /**< Handle: a pointer to a TChunkHead. */

/** An open pack. Read only; the file stays open (and locked) until krelClosePack. */
typedef struct TPackFile {
    uint32_t Count;     /**< directory entries */
    TChunkHead* Chunks; /**< the directory, Count entries; nil when empty */
    int32_t Handle;     /**< the file's handle */
} TPackFile;
typedef TPackFile* PPackFile; /**< Handle: a pointer to a TPackFile. */

/** Opens a pack file without sharing and reads its directory. Nil (and a log line saying why)
   when the file is missing, locked by another open, has another signature, a directory that
   does not fit the file, or more than 65536 directory entries. */
KREL_API PPackFile krelOpenPack(const char* FileName);
/** Reads the data chunk Name (the last directory entry of that name; stored names match with
   trailing spaces and control characters removed, case-sensitively). Returns a new block that
   the caller releases with free(), its length in *Size (Size may be nil); nil (and a log line
   saying why) when there is no such chunk or it is damaged (*Size is not changed then). */
KREL_API void* krelReadChunk(PPackFile Pack, const char* Name, uint32_t* Size);
/** Reads the texture chunk Name into a new texture of the texture table (S3TC blocks are
   decoded on the CPU when the driver cannot take them). krelpak makes texture chunks of BMP,
   TGA, PNG (transparency kept) and the other formats DevIL reads. Nil (and a log line saying
   why) when there is no such chunk or it is damaged; a chunk that cannot be read or inflated
   also beeps (1500 Hz, 500 ms). */
KREL_API PTexture krelReadTextureChunk(PPackFile Pack, const char* Name, TTextureFilter Filter,
                                       TTextureMode Mode, uint8_t Alpha);
/** Closes the file and frees the pack and its directory; nil is ignored. */
KREL_API void krelClosePack(PPackFile Pack);

/** @} */

/** @defgroup sprites Layers and sprites
 *
 * Every drawable record lives on one of 32 layers (0..31); higher layers are drawn over lower
 * ones, and a layer draws its records in the order of their slots. Records start with a common
 * header; fields marked (writable) may be changed by the application between frames. Positions
 * and sizes are in world units; the centre of a record is (X + Width/2, Y + Height/2). */
/** @{ */

/** Kind tag of a record on a layer. Sliders are tagged 6 (no enumerator); a record tagged 7 or
   more stays on its layer but is not drawn. */
typedef uint8_t TSpriteType;
enum { stEasySprite, stSpriteEx, stAnimSprite, stUserObject, stTextSprite, stButtonSprite };

/** Play mode of an animated sprite. */
typedef uint8_t TAnimType;
enum {
    atLoopForward, /**< FirstFrame..LastFrame, then again from FirstFrame */
    atLoopBack,    /**< LastFrame..FirstFrame, then again from LastFrame */
    atOneForward,  /**< counts up until Frame reaches LastFrame, then stops */
    atOneBack,     /**< counts down until Frame reaches FirstFrame, then stops */
    atNone         /**< Frame stays as it is */
};

/** An effect hung into a sprite's effect slots (defined in the Effects section). */
typedef struct TEffect TEffect;
typedef TEffect* PEffect; /**< Handle: a pointer to a TEffect. */

/** Easy sprite: an upright textured (or white) quad. */
typedef struct TEasySprite {
    TSpriteType SpriteType; /**< kind tag; set by the engine */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< left edge (writable) */
    float Y;                /**< edge with the smaller y (writable) */
    float Width;            /**< width (writable); 0.5 at creation */
    float Height;           /**< height (writable); 0.5 at creation */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    PTexture Texture;       /**< texture drawn, nil = none (writable) */
    uint8_t UseEffects;     /**< the effect slots are drawn with the sprite (writable) */
    PEffect Effects[3];     /**< effect slots, nil = empty (writable) */
} TEasySprite;
typedef TEasySprite* PEasySprite; /**< Handle: a pointer to a TEasySprite. */

/** Extended sprite: rotation, free corners, colours, gradient, outline, texture window. */
typedef struct TSpriteEx {
    TSpriteType SpriteType; /**< kind tag; set by the engine */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< left edge (writable) */
    float Y;                /**< edge with the smaller y (writable) */
    float Width;            /**< width (writable); 0 at creation */
    float Height;           /**< height (writable); 0 at creation */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    PTexture Texture;       /**< texture drawn, nil = none (writable) */
    uint8_t UseEffects;     /**< the effect slots are drawn with the sprite (writable) */
    PEffect Effects[3];     /**< effect slots, nil = empty (writable) */
    float Angle; /**< degrees about the centre, counter-clockwise in a y-up view (writable) */
    /** @{ */
    /** Corners 1 to 4, x and y of each: set by krelNotifySprite (from X, Y, Width, Height and
        Angle) or written by the application; drawn from while Transformed is set. */
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4;
    /** @} */
    uint8_t Transformed; /**< draw from the stored corners (writable) */
    uint8_t Gradient;    /**< corners 1 and 4 take Color, corners 2 and 3 Color2 (writable) */
    uint8_t Wireframe;   /**< outline of LineWidth pixels instead of a filled quad (writable) */
    TKRELColor Color;    /**< main colour (writable); 1, 1, 1, 1 at creation */
    TKRELColor Color2;   /**< second colour of the gradient (writable); 0, 0, 0, 0 at creation */
    float LineWidth;     /**< outline width in pixels (writable); 1 at creation */
    float TexX;          /**< texture s at the left edge (writable); 0 at creation */
    float TexY;          /**< texture t at corners 2 and 3 (writable); 0 at creation */
    float TexWidth;      /**< width of the texture window (writable); 1 at creation */
    float TexHeight;     /**< height of the texture window (writable); 1 at creation */
} TSpriteEx;
typedef TSpriteEx* PSpriteEx; /**< Handle: a pointer to a TSpriteEx. */

/** Animated sprite: one cell of a FramesX x FramesY grid of frames, stepped on the engine
   clock. Frame 0 is the top-left cell; frames run along a row, then down. Without a texture it
   is neither drawn nor animated. */
typedef struct TAnimSprite {
    TSpriteType SpriteType; /**< kind tag; set by the engine */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< left edge (writable) */
    float Y;                /**< edge with the smaller y (writable) */
    float Width;            /**< width (writable); 0 at creation */
    float Height;           /**< height (writable); 0 at creation */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    PTexture Texture;       /**< the sheet of frames; nil: not drawn (writable) */
    uint8_t UseEffects;     /**< the effect slots are drawn with the sprite (writable) */
    PEffect Effects[3];     /**< effect slots, nil = empty (writable) */
    float Angle;            /**< as in TSpriteEx (writable) */
    /** @{ */
    /** Corners 1 to 4, x and y of each: set by krelNotifySprite (from X, Y, Width, Height and
        Angle) or written by the application; drawn from while Transformed is set. */
    float X1, Y1, X2, Y2, X3, Y3, X4, Y4;
    /** @} */
    uint8_t Transformed; /**< draw from the stored corners (writable) */
    /** @{ */
    /** Drawing colour, red, green, blue and alpha (writable); 1, 1, 1, 1 at creation. */
    float ColorR, ColorG, ColorB, ColorA;
    /** @} */
    uint16_t FramesX;       /**< frame columns (writable); 1 at creation */
    uint16_t FramesY;       /**< frame rows (writable); 1 at creation */
    uint16_t Frame;         /**< frame shown; advanced by the engine (writable) */
    uint16_t Reserved;      /**< not interpreted; 1 at creation */
    int32_t FrameDelay;     /**< ms between steps, negative = every draw (writable); -1 */
    uint16_t FirstFrame;    /**< first frame of the played range (writable) */
    uint16_t LastFrame;     /**< last frame of the played range (writable) */
    TAnimType AnimType;     /**< play mode (writable); atNone at creation */
    uint32_t LastFrameTime; /**< engine time of the last step; engine-maintained */
} TAnimSprite;
typedef TAnimSprite* PAnimSprite; /**< Handle: a pointer to a TAnimSprite. */

struct TUserObject;
/** Draws a user object with OpenGL, in world units relative to (X, Y) of the object, rotated by
   its Angle; it must leave the matrix stack and the enable state as it found them. */
typedef void (*TUserObjectProc)(uint32_t UserData, struct TUserObject* Obj);

/** User object: drawn by the application's callback. */
typedef struct TUserObject {
    TSpriteType SpriteType; /**< kind tag; set by the engine */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< x of the translation before the callback (writable); 0 */
    float Y;                /**< y of the translation before the callback (writable); 0 */
    float Width;            /**< used by the hit tests and effects only (writable) */
    float Height;           /**< used by the hit tests and effects only (writable) */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    TUserObjectProc Proc;   /**< drawing callback, nil = nothing drawn (writable) */
    uint8_t UseEffects;     /**< the effect slots are drawn with the object (writable) */
    PEffect Effects[3];     /**< effect slots, nil = empty (writable) */
    float Angle;            /**< rotation in degrees before the callback (writable) */
    uint32_t UserData;      /**< handed to Proc (writable) */
} TUserObject;
typedef TUserObject* PUserObject; /**< Handle: a pointer to a TUserObject. */

/** Adds an easy sprite at (X, Y) on Layer (0..31). Nil when Layer is above 31 or memory runs
   out. */
KREL_API PEasySprite krelAddEasySprite(float X, float Y, uint8_t Layer);
/** Adds an extended sprite at (X, Y) on Layer; nil as krelAddEasySprite. */
KREL_API PSpriteEx krelAddSpriteEx(float X, float Y, uint8_t Layer);
/** Adds an animated sprite at (X, Y) on Layer; nil as krelAddEasySprite. */
KREL_API PAnimSprite krelAddAnimSprite(float X, float Y, uint8_t Layer);
/** Adds a user object at (0, 0) drawn by Proc (may be nil). Nil as krelAddEasySprite. */
KREL_API PUserObject krelAddUserObject(uint8_t Layer, TUserObjectProc Proc);
/** Deletes a sprite; each accepts a record made as any of the four sprite kinds, whatever its
    SpriteType says now (7 or more hides it). Nil, text sprites, buttons and sliders are ignored.
    Effects in its slots stay alive. The record is freed: forget the pointer. */
KREL_API void krelDeleteEasySprite(PEasySprite Sprite);
/** Deletes a sprite, as krelDeleteEasySprite. */
KREL_API void krelDeleteSpriteEx(PSpriteEx Sprite);
/** Deletes a sprite, as krelDeleteEasySprite. */
KREL_API void krelDeleteAnimSprite(PAnimSprite Sprite);
/** Deletes a sprite, as krelDeleteEasySprite. */
KREL_API void krelDeleteUserObject(PUserObject Sprite);
/** Moves a registered record of any kind to the lowest free slot of NewLayer (a new last slot
   when none is free). Nil or NewLayer above 31 is ignored. */
KREL_API void krelChangeSpriteLayer(void* Sprite, uint8_t NewLayer);
/** Deletes every record on Layer and releases the layer's slots; above 31 is ignored. */
KREL_API void krelClearLayer(uint8_t Layer);
/** krelClearLayer for layers 0 to 31. */
KREL_API void krelClearAllLayers(void);
/** The current out port draws layers FirstLayer .. FirstLayer + Count - 1 (Count at least 1). */
KREL_API void krelSetZLevels(uint8_t FirstLayer, uint8_t Count);
/** Computes the corners X1..Y4 from X, Y, Width, Height and Angle; takes a PAnimSprite too.
   Records without corner fields (other kinds, or a hidden tag of 7 or more) are left alone. */
KREL_API void krelNotifySprite(PSpriteEx Sprite);
/** Sets Height (ByWidth) or Width from the proportions of the record's texture. Only easy,
   extended and animated sprites and sliders; nothing without a texture or with a texture of
   zero size. */
KREL_API void krelProportionalImageSprite(void* Sprite, uint8_t ByWidth);

/** Hit tests of any record on a layer, by its unrotated rectangle or its centre. */
/** True when (X, Y) lies strictly inside the rectangle (an edge is outside). */
KREL_API uint8_t krelPointInSprite(const void* Sprite, float X, float Y);
/** True when (X, Y) is nearer than Radius to the centre. */
KREL_API uint8_t krelPointInSphereSprite(const void* Sprite, float X, float Y, float Radius);
/** True when the rectangles overlap (touching edges do not). */
KREL_API uint8_t krelCollideSpritesRects(const void* Sprite1, const void* Sprite2);
/** True when the centres are nearer than Radius. */
KREL_API uint8_t krelCollideSpritesSpheres(const void* Sprite1, const void* Sprite2, float Radius);
/** As krelCollideSpritesSpheres; Push (always written) is the move of Sprite2 that puts the
   centres Radius apart along the line through them, (0, 0) when the centres coincide. */
KREL_API uint8_t krelCollideSpritesSpheres2(const void* Sprite1, const void* Sprite2, float Radius,
                                            TKrelPoint* Push);

/** @} */

/** @defgroup fonts Fonts
 *
 * A font is a glyph atlas: one texture holding the glyphs of the codes FirstChar..LastChar in a
 * grid of equal cells (cell k = code FirstChar + k, along the top row first, then row by row
 * downwards; the top row of the image is at t = 1), white on black with alpha = brightness,
 * plus each glyph's advance in percent of the text's glyph width. */
/** @{ */

/** A font: its glyph atlas and the glyphs' advances. Made by krelGenFont or krelLoadFont and
   freed by krelFreeFont; read only. */
typedef struct TFont {
    PTexture Texture;    /**< the atlas; nil for a loaded font without image */
    uint16_t FirstChar;  /**< first character code in the atlas */
    uint16_t LastChar;   /**< last character code in the atlas */
    uint16_t Columns;    /**< cells per atlas row */
    uint16_t Rows;       /**< cell rows */
    float CellWidth;     /**< 1 / Columns */
    float CellHeight;    /**< 1 / Rows */
    uint16_t WidthCount; /**< entries in Widths; 0 = monospaced */
    uint8_t* Widths;     /**< advance of code FirstChar + k in percent of the glyph width */
} TFont;
typedef TFont* PFont; /**< Handle: a pointer to a TFont. */

/** Renders the codes FirstChar..LastChar (the low byte of each, read as Windows-1252, or as
   U+F000 + code with Symbol) of the installed face FontName (the system's default face when
   none matches) Size pixels high (a negative Size: em height) into an atlas of CellPixelsX x
   CellPixelsY cells, at most MaxColumns to a row, leaving Margin pixels empty on each side of a
   glyph. Needs krelInit. Nil when MaxColumns is 0, LastChar < FirstChar, Margin is half a cell
   or more, the atlas would be wider or higher than 16384 pixels, the font would need more than
   512 MiB of memory at its peak, Size is 0 or beyond 4096 either way, or no face can be
   opened; each logs why. */
KREL_API PFont krelGenFont(int32_t Size, const char* FontName, uint32_t CellPixelsX,
                           uint32_t CellPixelsY, uint16_t FirstChar, uint16_t LastChar,
                           uint16_t MaxColumns, uint16_t Margin, uint8_t Symbol);
/** Reads a metrics file (little-endian: WidthCount, FirstChar, LastChar, Columns, Rows as 16-bit
   words, then WidthCount bytes of widths) and, when TextureFile is not nil, the atlas image
   through krelAddTexture (a font without texture when the image cannot be read). Nil (and a
   log line saying why) when the metrics file cannot be read, is shorter than its header and
   widths, or has 0 Columns or Rows. */
KREL_API PFont krelLoadFont(const char* FontFile, const char* TextureFile);
/** Deletes the font's atlas texture and frees the font; nil or a pointer that is no live font is
    ignored. Text sprites and buttons that still use it draw no text. Free fonts before
    krelClearTextures (which deletes their atlases too). */
KREL_API void krelFreeFont(PFont Font);

/** @} */

/** @defgroup text Text sprites
 *
 * A line (or lines) of text on a layer. Glyph c advances by Widths[c - FirstChar] * CharWidth
 * / 100 (CharWidth for a monospaced font) plus Spacing; a carriage return goes back to X, a
 * line feed down by CharHeight + LineSpacing; codes outside the font take no space. */
/** @{ */

/** A text sprite: lines of text drawn with a font. */
typedef struct TTextSprite {
    TSpriteType SpriteType; /**< stTextSprite */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< left end of the lines, their centre when Centered (writable) */
    float Y;                /**< top of the first line (writable) */
    float CharWidth;        /**< width of a glyph of Widths 100 (writable); 1 at creation */
    float CharHeight;       /**< height of a glyph and of a line (writable); 1.1 at creation */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    char* Text;             /**< the engine's copy of the text, or a buffer of the application's
                               that it points here (the engine neither writes nor frees that) */
    PFont Font;             /**< font to draw with (writable); nil at creation */
    int32_t Length;         /**< characters drawn from Text (writable, at most its length) */
    float TextWidth;        /**< width measured by krelSetTextToSprite */
    float Spacing;          /**< extra advance after each glyph (writable) */
    float LineSpacing;      /**< extra drop at a line feed (writable) */
    /** @{ */
    /** Text colour, red, green, blue and alpha (writable); 1, 1, 1, 1 at creation. */
    float ColorR, ColorG, ColorB, ColorA;
    /** @} */
    /** @{ */
    /** Second colour while blinking, red, green, blue and alpha (writable). */
    float BlinkR, BlinkG, BlinkB, BlinkA;
    /** @} */
    uint16_t BlinkTime;   /**< ms of each blink phase, 0 = no blinking (writable) */
    int32_t BlinkCounter; /**< blink phase in ms of engine time; negative shows the blink colour */
    uint8_t Centered;     /**< X is the horizontal centre of the line (writable) */
} TTextSprite;
typedef TTextSprite* PTextSprite; /**< Handle: a pointer to a TTextSprite. */

/** Adds a text sprite on Layer with a copy of Text (may be nil). Nil when Layer is above 31 or
   memory runs out. */
KREL_API PTextSprite krelAddTextSprite(const char* Text, uint8_t Layer);
/** Replaces the sprite's text with a copy of Text (nil: the empty text) and measures it into
   TextWidth. The application's own buffer in Text is left alone. */
KREL_API void krelSetTextToSprite(const char* Text, PTextSprite Sprite);
/** Width of Text (the sprite's own text when nil) as one line, with the sprite's Font,
   CharWidth and Spacing: the sum of the advances plus Spacing after each glyph but the last.
   Takes a PButtonSprite too (cast). Every code advances by CharWidth while Font is nil; 0 for a
   nil Sprite. */
KREL_API float krelGetTextSpriteWidth(PTextSprite Sprite, const char* Text);
/** Frees the engine's copy of the text and the sprite; nil is ignored. */
KREL_API void krelDeleteTextSprite(PTextSprite Sprite);

/** @} */

/** @defgroup widgets Buttons, check boxes, sliders and progress bars
 *
 * They live on the layers like sprites and react to the left mouse button when Enabled and on a
 * layer of the current out port's range (also while a SpriteType of 7 or more hides them). */
/** @{ */

/** State of a button; also the index of its image in the Texture strip. */
typedef uint8_t TButtonState;
enum {
    bsNormal,  /**< idle */
    bsDown,    /**< pressed; a check box: checked */
    bsEnabled, /**< the pointer is over it (hot) */
    bsDisabled /**< the mouse leaves it alone */
};
/** What a button reports to its OnChange. */
typedef uint8_t TButtonChanges;
enum {
    bchEnable,    /**< became hot */
    bchDisable,   /**< stopped being hot or pressed */
    bchMouseDown, /**< pressed, or a check box toggled */
    bchMouseUp    /**< a push button released over it */
};
/** Kind of a button. */
typedef uint8_t TButtonType;
enum {
    btStandart, /**< a push button */
    btCheckBox  /**< a check box: each press toggles bsDown (checked) */
};
/** Kind of a slider. */
typedef uint8_t TSliderType;
enum {
    stSlider,        /**< a knob, dragged with the mouse */
    stProgress,      /**< a bar, not draggable */
    stSliderProgress /**< a bar, dragged with the mouse */
};

/** A button's callback: what changed (the button itself is not passed). */
typedef void (*TButtonChangesProc)(TButtonChanges Change);
/** A slider's callback: its new Value, 0..100. */
typedef void (*TSliderChangesProc)(uint8_t Value);

/** A push button or a check box; its first 13 fields are those of TTextSprite. */
typedef struct TButtonSprite {
    TSpriteType SpriteType; /**< stButtonSprite */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< left edge (writable) */
    float Y;                /**< edge with the smaller y (writable) */
    float CharWidth;        /**< caption glyph width (writable) */
    float CharHeight;       /**< caption glyph height (writable) */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    char* Text;             /**< the engine's copy of the caption, or nil */
    PFont Font;             /**< caption font; kept only when a caption was given (writable) */
    int32_t Length;         /**< caption length (writable, at most its length) */
    float TextWidth;        /**< caption width, measured at creation */
    float Spacing;          /**< counted by krelGetTextSpriteWidth only (writable) */
    float LineSpacing;      /**< not used by buttons */
    PTexture Texture;       /**< strip of StateFrames equal images, nil = none (writable) */
    uint8_t StateFrames;    /**< images in the strip (writable); 2 at creation */
    TButtonState State;     /**< (writable); bsNormal at creation */
    TButtonChangesProc OnChange; /**< nil = none (writable) */
    TButtonType ButtonType;      /**< btStandart or btCheckBox (writable) */
    float ButtonWidth;           /**< width of the button, or of a check box's box (writable); 1 */
    float ButtonHeight;          /**< height (writable); 0.25 at creation */
    /** @{ */
    /** Caption colour, red, green, blue and alpha (writable); white at creation. */
    float ColorR, ColorG, ColorB, ColorA;
    /** @} */
    /** @{ */
    /** Caption colour while bsDown or bsEnabled, red, green, blue and alpha (writable); white at
        creation. */
    float HotR, HotG, HotB, HotA;
    /** @} */
    uint8_t Enabled; /**< reacts to the mouse (writable); true at creation */
} TButtonSprite;
typedef TButtonSprite* PButtonSprite; /**< Handle: a pointer to a TButtonSprite. */

/** A slider or progress bar. The left half of Texture is the background, the right half the
   knob or bar. */
typedef struct TSliderSprite {
    uint8_t SpriteType;     /**< 6 */
    void** Slot;            /**< layer element holding the record; engine-maintained */
    float X;                /**< left edge (writable) */
    float Y;                /**< edge with the smaller y (writable) */
    float Width;            /**< width (writable); 1 at creation */
    float Height;           /**< height (writable); 0.25 at creation */
    uint8_t Layer;          /**< layer holding the record; change it with krelChangeSpriteLayer */
    PTexture Texture;       /**< nil = none (writable) */
    uint8_t TrackPercent;   /**< track length in percent of Width, centred (writable); 90 */
    uint8_t Value;          /**< 0..100 (writable) */
    float Angle;            /**< degrees about the centre, drawing only (writable) */
    TSliderType SliderType; /**< (writable); stSlider at creation */
    TSliderChangesProc OnChange; /**< called with the new Value, nil = none (writable) */
    uint8_t BackgroundOnTop;     /**< background drawn over the knob or bar (writable) */
    uint8_t Enabled;             /**< reacts to the mouse (writable); true at creation */
} TSliderSprite;
typedef TSliderSprite* PSliderSprite; /**< Handle: a pointer to a TSliderSprite. */

/** Adds a push button at (X, Y) on Layer with a copy of the caption Text (may be nil; Font is
   kept only with a caption). Nil when Layer is above 31 or memory runs out. */
KREL_API PButtonSprite krelAddButtonSprite(float X, float Y, const char* Text, PFont Font,
                                           float CharWidth, float CharHeight, uint8_t Layer);
/** Deletes a button (its caption copy too); nil or a record that is no button is ignored. */
KREL_API void krelDeleteButtonSprite(PButtonSprite Button);
/** Adds a slider at (X, Y) on Layer. Nil when Layer is above 31 or memory runs out. */
KREL_API PSliderSprite krelAddSliderSprite(float X, float Y, uint8_t Layer);
/** Deletes a slider; nil or a record that is no slider is ignored. */
KREL_API void krelDeleteSliderSprite(PSliderSprite Slider);

/** @} */

/** @defgroup cursor Cursor */
/** @{ */

/** The mouse event a cursor reports (its LastChange). */
typedef uint8_t TCursorChanges;
enum {
    cchDown,   /**< a button went down */
    cchUp,     /**< a button went up */
    cchDClick, /**< a double click */
    cchMove    /**< the pointer moved */
};

struct TCursorSprite;
/** The cursor's callback, called for every mouse event with the cursor record. */
typedef void (*TCursorChangesProc)(struct TCursorSprite* Cursor);

/** The engine's cursor: follows the pointer in world units (its top-left corner is the hot
   spot), animates on real time, also while paused. Its first eight fields are fields 3 to 10
   of the sprite header. */
typedef struct TCursorSprite {
    float X;                /**< pointer x, world units */
    float Y;                /**< pointer y, world units */
    float Width;            /**< width (writable) */
    float Height;           /**< height (writable) */
    uint8_t Layer;          /**< not used */
    PTexture Texture;       /**< image, nil = a white quad (writable) */
    uint8_t UseEffects;     /**< the effect slots are drawn (writable) */
    PEffect Effects[3];     /**< effect slots (writable) */
    float Angle;            /**< degrees about the centre (writable) */
    uint16_t FramesX;       /**< frame columns (writable); 1 */
    uint16_t FramesY;       /**< frame rows (writable); 1 */
    uint16_t Frame;         /**< frame shown (writable) */
    uint16_t Reserved;      /**< not interpreted; 1 */
    int32_t FrameDelay;     /**< ms between frames, 0 = none, negative = every frame (writable) */
    uint16_t FirstFrame;    /**< first frame of the loop (writable) */
    uint16_t LastFrame;     /**< last frame of the loop (writable) */
    uint32_t LastFrameTime; /**< tick count of the last frame step */
    uint8_t Visible;        /**< drawn (writable) */
    uint8_t Enabled;        /**< follows the mouse, reports events, drawn (writable) */
    TCursorChangesProc OnChange; /**< called for every mouse event, nil = none (writable) */
    TCursorChanges LastChange;   /**< the event being reported */
} TCursorSprite;
typedef TCursorSprite* PCursorSprite; /**< Handle: a pointer to a TCursorSprite. */

/** Arms the engine cursor with Texture and size at the pointer's world position, Visible and
   Enabled; animation range, angle, effects and callback keep their values. There is one
   cursor: the same record every call. */
KREL_API PCursorSprite krelEnableCursor(PTexture Texture, float Width, float Height);

/** @} */

/** @defgroup effects Effects
 *
 * Long-lived effects hang in the three effect slots of a sprite (or the cursor); they are
 * drawn, and advance, only while an owner with UseEffects set is drawn. The engine keeps every
 * effect in one list and frees it with krelDeleteEffect, krelClearEffects or at teardown; it
 * never writes a slot. Array fields (Particles, Shape, Branches, Offsets) hold element 0 of an
 * engine-owned array whose length is fixed at creation. Times are engine milliseconds
 * (krelGetTimes). Creators return nil, creating nothing, for an argument they cannot work with
 * or when the arrays cannot be allocated. */
/** @{ */

/** Kind of an effect; etTail is drawn as nothing and has no creator. */
typedef uint8_t TEffectType;
enum { etHalo, etFire, etFireEx, etParticles, etBlur, etThor, etTail };

/** Kind of the record that owns the slot being drawn. */
typedef uint8_t TParentSpriteType;
enum { pstEasySprite, pstSpriteEx, pstAnimSprite, pstUserObject };

/** One particle of a pool (fire, fire-ex, particles) or one copy of a blur. All writable. */
typedef struct TParticle {
    TKrelPoint Pos;        /**< world position (blur: the owner's X, Y when copied) */
    TKrelPoint Velocity;   /**< units per ms (blur: units per drawn frame) */
    TKrelPoint Accel;      /**< change of Velocity per ms (particles) */
    TKrelPoint OwnerSize;  /**< blur: the owner's Width, Height when copied */
    float Scale;           /**< particles: 0 = unscaled; blur: used while ScaleSpeed is not 0 */
    float ScaleSpeed;      /**< change of Scale per ms (blur: per drawn frame) */
    float Angle;           /**< degrees about the particle's centre (textured particles, blur) */
    float AngleSpeed;      /**< change of Angle per ms */
    TKRELColor StartColor; /**< for the application; set by krelMakeExplode */
    TKRELColor EndColor;   /**< for the application; set by krelMakeExplode */
    uint32_t Life;         /**< lifetime in ms */
    uint32_t BirthTime;    /**< engine time at emission */
    uint32_t Frame;        /**< texture frame; fire-ex: 1024 = frame follows the age */
    uint8_t Alive;         /**< the slot holds a living particle */
} TParticle;
typedef TParticle* PParticle; /**< Handle: a pointer to a TParticle. */

/** Emission and update callbacks of a particles effect: element 0 of its pool, the pool's
   length, the engine time, and the effect's NextIndex (read and written by the callback). */
typedef void (*TParticlesProc)(TParticle* Particles, uint32_t Count, uint32_t Time,
                               uint32_t* NextIndex);

/** One branch of a lightning effect. */
typedef struct TThorPart {
    float* Offsets;     /**< sideways displacement of each vertex (LastIndex + 1 of them) */
    uint32_t LastIndex; /**< vertex count - 1 */
    float Reserved;     /**< not used by the engine */
    float Amplitude;    /**< range of a random displacement and half-width of the glow (writable) */
    float LineWidth;    /**< core line width in pixels, 0 = the current width (writable) */
    uint8_t MainBolt;   /**< vertices jitter about the axis; clear: a random walk from 0 */
    uint8_t Smooth;     /**< the core line is smoothed (writable) */
} TThorPart;
typedef TThorPart* PThorPart; /**< Handle: a pointer to a TThorPart. */

/** An effect. Fields may be written at any time; EffectType and the arrays are the engine's. */
struct TEffect {
    uint8_t Behind;          /**< drawn before (under) the owner's image; clear at creation */
    uint8_t Emitting;        /**< new particles are emitted; clear at creation */
    uint8_t RandomX;         /**< fire kinds: emission point jittered horizontally */
    uint8_t RandomY;         /**< fire kinds: emission point jittered vertically */
    uint8_t FadeOut;         /**< a particle's alpha falls with the part of its life used */
    TEffectType EffectType;  /**< the kind */
    uint32_t Count;          /**< halo and fire: outline segments; thor: branches */
    uint32_t Frames;         /**< fire-ex, particles: frames side by side across the texture */
    TParticle* Particles;    /**< particle pool, or the blur's copies */
    float Radius;            /**< halo: radius; fire kinds: half-range of the emission jitter */
    float Length;            /**< thor: length of the bolt */
    float Angle;             /**< thor: rotation of the bolt in degrees */
    float Size;              /**< half-size of a particle; halo: horizontal stretch, 0 = none */
    float GrowSpeed;         /**< blur: growth of a copy's scale per drawn frame */
    TKrelPoint Offset;       /**< origin relative to the owner's centre */
    TKrelPoint Velocity;     /**< of each emitted particle (per ms) or blur copy (per frame) */
    uint32_t Life;           /**< lifetime of a particle or copy in ms */
    uint32_t Interval;       /**< ms between emissions, copies or regenerations */
    uint32_t LastTime;       /**< engine time of the last emission or regeneration */
    TKRELColor CenterColor;  /**< centre colour; thor: core line; blur: alpha = starting opacity */
    TKRELColor EdgeColor;    /**< rim colour; thor: glow; blur: alpha = opacity lost over a life */
    PTexture Texture;        /**< fire-ex and textured particles, nil = none */
    uint32_t NextIndex;      /**< pool slot the next emission fills */
    TKrelPoint* Shape;       /**< outline or quad corners, made at creation */
    TParticlesProc OnEmit;   /**< particles: called at each emission tick, nil = none */
    TParticlesProc OnUpdate; /**< particles: replaces the built-in motion, nil = built-in */
    TThorPart* Branches;     /**< thor: Count branches */
};

/** Removes an effect from the effect list and frees it with its arrays; nil or a pointer that
   is not a live effect is ignored. Slots holding it are not emptied (the application does) but
   draw nothing from then on. */
KREL_API void krelDeleteEffect(PEffect Effect);
/** Frees every effect; slots are not touched. */
KREL_API void krelClearEffects(void);

/** A two-colour disc of Radius about the owner's centre + Offset, Segments outline segments
   (fewer than 3: never drawn). */
KREL_API PEffect krelAddHaloEffect(uint32_t Segments, float Radius, TKRELColor CenterColor,
                                   TKRELColor EdgeColor, TKrelPoint Offset);
/** A stream of two-colour discs of radius Size, one per Interval while Emitting, each living
   Life ms and moving at Velocity; born within Radius of the origin. Nil when Interval or Life
   is 0. */
KREL_API PEffect krelAddFireEffect(float Radius, float Size, TKrelPoint Offset, TKrelPoint Velocity,
                                   uint32_t Segments, uint32_t Interval, uint32_t Life);
/** The fire drawn as textured quads of half-size Size, through Frames frames of the texture.
   Nil when Interval or Life is 0 or Texture is nil. */
KREL_API PEffect krelAddFireExEffect(float Radius, float Size, TKrelPoint Offset,
                                     TKrelPoint Velocity, uint32_t Interval, uint32_t Life,
                                     uint32_t Frames, PTexture Texture);
/** A pool of Count particles of half-size Size at absolute positions; OnEmit (may be nil) is
   called every Interval while Emitting, OnUpdate (nil = built-in motion) after each drawing.
   Drawn with Texture (Frames frames across it) or, when nil, as hexagons. Nil when Interval is
   0. */
KREL_API PEffect krelAddParticles(TParticlesProc OnEmit, TParticlesProc OnUpdate, float Size,
                                  uint32_t Interval, uint32_t Count, uint32_t Frames,
                                  PTexture Texture);
/** Reseeds the engine's generator and starts the first Count particles of a particles effect
   (at most its pool) at Center, flying apart at Speed (+- SpeedSpread), each living Life
   (+- LifeSpread) ms; a ScaleSpeed other than 0 makes them grow. Nil or another kind is
   ignored. */
KREL_API void krelMakeExplode(PEffect Effect, uint32_t Life, uint32_t LifeSpread, uint32_t Count,
                              float Speed, float SpeedSpread, float ScaleSpeed, TKrelPoint Center);
/** A trail of the last Count copies of an easy or animated owner, one every Interval ms,
   fading from StartAlpha to StartAlpha * EndAlpha, drifting by Velocity and growing by
   GrowSpeed per drawn frame. Nil when Interval is 0. */
KREL_API PEffect krelAddBlur(uint32_t Count, uint32_t Interval, float GrowSpeed, float StartAlpha,
                             float EndAlpha, TKrelPoint Velocity);
/** Lightning of MainCount main bolts and BranchCount side branches of Vertices vertices each,
   Length long at Angle degrees from the origin, redrawn at random every Interval ms; glow of
   half-width Amplitude at GlowAlpha. Nil when MainCount is 0. */
KREL_API PEffect krelAddThor(uint8_t MainCount, uint8_t BranchCount, float GlowAlpha,
                             float Amplitude, float Length, float Angle, TKrelPoint Offset,
                             uint32_t Interval, uint32_t Vertices);

/** @} */

/** @defgroup short_effects Short effects
 *
 * Time-limited actions on the whole picture, run by every frame until their Duration (engine
 * ms) has passed; a finished record is reused by a later maker. Records never move while the
 * table exists. */
/** @{ */

/** Kind of a short effect. */
typedef uint8_t TShortEffectType;
enum {
    setUser, /**< timed calls of the application's procedures (krelMakeUserEvents) */
    setFade, /**< a colour over the picture (krelMakeFadeEffect) */
    setShake /**< a swinging view (krelMakeShakeEffect) */
};

struct TShortEffect;
/** Callback of a short effect: its UserData and its record. */
typedef void (*TUserProc)(uint32_t UserData, struct TShortEffect* Effect);

/** A short effect. The engine owns the records; fields may be read, and changed while Active. */
typedef struct TShortEffect {
    TShortEffectType EffectType; /**< the kind */
    uint32_t LastCall;           /**< engine time of the last OnTick call */
    uint32_t StartTime;          /**< engine time at creation */
    uint32_t Duration;           /**< ms the effect runs */
    uint32_t Period;             /**< minimum ms between two OnTick calls, 0 = every pass */
    uint32_t Swings;             /**< shake: full oscillations over the duration */
    uint8_t BeforeSprites; /**< runs before the layers (else after the layers and the cursor) */
    uint8_t Active;        /**< the record is in use */
    uint8_t RandomDir;     /**< shake: new random direction near each rest position */
    TUserProc OnTick;      /**< called while the effect runs, nil = none */
    TUserProc OnEnd;       /**< called once when it ends, nil = none */
    uint32_t UserData;     /**< handed to both callbacks */
    TKRELColor FromColor;  /**< fade: overlay colour at the start */
    TKRELColor ToColor;    /**< fade: overlay colour at the end */
    TKrelRect2 BaseView;   /**< shake: the main out port's Left, Top, Right, Bottom at creation */
    TKrelPoint Direction;  /**< shake: displacement of the view at full strength */
    float Amplitude;       /**< shake: length of Direction */
    float Reserved1;       /**< not used */
    float Reserved2;       /**< not used */
    float Reserved3;       /**< not used */
} TShortEffect;
typedef TShortEffect* PShortEffect; /**< Handle: a pointer to a TShortEffect. */

/** Calls OnTick (every Period ms, 0 = every pass before the layers) for Duration ms, then
   OnEnd. UserData 0 hands the record's address instead (the engine keeps the records at
   addresses that fit 32 bits). */
KREL_API void krelMakeUserEvents(uint32_t Duration, uint32_t Period, uint32_t UserData,
                                 TUserProc OnTick, TUserProc OnEnd);
/** Overlays every view with a colour blending from FromColor to ToColor over Duration ms,
   after the layers; then calls OnEnd (may be nil). */
KREL_API void krelMakeFadeEffect(uint32_t Duration, TKRELColor FromColor, TKRELColor ToColor,
                                 TUserProc OnEnd);
/** Swings the main view Swings times along (DirX, DirY) over Duration ms with decaying
   strength; RandomDir picks a new direction near each rest position. */
KREL_API void krelMakeShakeEffect(uint32_t Duration, uint32_t Swings, float DirX, float DirY,
                                  uint8_t RandomDir);
/** Drops every short effect at once; no callback is called, and a shaken main view comes back
   to rest at the next frame. */
KREL_API void krelClearShortEffects(void);

/** @} */

/** @defgroup input Input */
/** @{ */

/** The engine's input record; read at any time. */
typedef struct TInputs {
    uint8_t Keys[256];       /**< key states, bit 7 = down (virtual keys, or scan codes) */
    uint32_t MouseDX;        /**< device mouse x movement of the last period (two's complement) */
    uint32_t MouseDY;        /**< device mouse y movement */
    uint32_t MouseWheel;     /**< device wheel movement */
    uint8_t DIMouseLeft;     /**< device mouse button 0 down */
    uint8_t DIMouseRight;    /**< device mouse button 1 down */
    uint8_t JoystickPresent; /**< a joystick was found and acquired */
    uint16_t MouseX;         /**< cursor x, client pixels */
    uint16_t MouseY;         /**< cursor y, client pixels from the top */
    uint8_t MouseLeft;       /**< left button down in the last mouse message */
    uint8_t MouseRight;      /**< right button down in the last mouse message */
    DIJOYSTATE2 Joystick;    /**< the joystick's last state */
} TInputs;
typedef TInputs* PInputs; /**< Handle: a pointer to a TInputs. */

/** The engine's input record; valid for the life of the library. */
KREL_API PInputs krelGetInputs(void);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_H */
