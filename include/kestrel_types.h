/*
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

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_TYPES_H */
