/**
 * @file
 * KestrelLib - types shared by both interface generations (kestrel.h, the current one, and
 * kestrel_legacy.h, the legacy one): the export marker, points and colours with their
 * constructors, and the joystick state record.  Usable from C99 and C++.
 */
#ifndef KESTREL_TYPES_H
#define KESTREL_TYPES_H

#include <stddef.h> /* NULL, for the nil arguments of the interface */
#include <stdint.h>

#if defined(KREL_BUILDING_LIBRARY)
#define KREL_API __attribute__((visibility("default")))
#else
#define KREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** A point or a vector, world units unless stated otherwise. */
typedef struct TKrelPoint {
    float x; /**< x, growing to the right */
    float y; /**< y, growing downwards in the default world */
} TKrelPoint;
typedef TKrelPoint* PKrelPoint; /**< Pointer to a TKrelPoint. */
/** A rectangle by its four edges. */
typedef struct TKrelRect {
    float Left;   /**< x of the left edge */
    float Top;    /**< y of the top edge */
    float Right;  /**< x of the right edge */
    float Bottom; /**< y of the bottom edge */
} TKrelRect;
typedef TKrelRect* PKrelRect; /**< Pointer to a TKrelRect. */
/** A rectangle by its four edges: the world window of a screen shake (TShortEffect). */
typedef struct TKrelRect2 {
    float Left;   /**< x of the left edge */
    float Top;    /**< y of the top edge */
    float Right;  /**< x of the right edge */
    float Bottom; /**< y of the bottom edge */
} TKrelRect2;
typedef TKrelRect2* PKrelRect2; /**< Pointer to a TKrelRect2. */
/** A colour: red, green, blue and alpha, each 0 to 1. */
typedef struct TKRELColor {
    float r; /**< red */
    float g; /**< green */
    float b; /**< blue */
    float a; /**< alpha: 0 transparent, 1 opaque */
} TKRELColor;
typedef TKRELColor* PKRELColor; /**< Pointer to a TKRELColor. */

/* Record constructors: part of the application's copy of the interface, not of the library. */

/** The point (x, y). */
static inline TKrelPoint krelPoint(float x, float y) {
    TKrelPoint p;
    p.x = x;
    p.y = y;
    return p;
}
/** The rectangle of edges a (left), b (top), c (right) and d (bottom). */
static inline TKrelRect krelRect(float a, float b, float c, float d) {
    TKrelRect r;
    r.Left = a;
    r.Top = b;
    r.Right = c;
    r.Bottom = d;
    return r;
}
/** The colour (r, g, b, a). */
static inline TKRELColor krelColor(float r, float g, float b, float a) {
    TKRELColor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

/** Joystick state, every axis scaled to -100..100; a centred POV reads 0xFFFFFFFF, a pressed
   button 0x80. 272 bytes. */
typedef struct DIJOYSTATE2 {
    int32_t lX;              /**< x axis (axis 0 of the device) */
    int32_t lY;              /**< y axis (axis 1) */
    int32_t lZ;              /**< z axis (axis 2) */
    int32_t lRx;             /**< rotation about x (axis 3) */
    int32_t lRy;             /**< rotation about y (axis 4) */
    int32_t lRz;             /**< rotation about z (axis 5) */
    int32_t rglSlider[2];    /**< sliders (axes 6 and 7) */
    uint32_t rgdwPOV[4];     /**< hats: hundredths of degrees clockwise from north */
    uint8_t rgbButtons[128]; /**< buttons: 0x80 while pressed */
    /** @{ */
    /** Velocities, accelerations and forces: not reported, always 0. */
    int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    int32_t rglVSlider[2];
    int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
    int32_t rglASlider[2];
    int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    int32_t rglFSlider[2];
    /** @} */
} DIJOYSTATE2;

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_TYPES_H */
