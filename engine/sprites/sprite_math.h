// What both builds of the library compute alike on their sprite records (whose fields carry the
// same names in either generation): the four corners, the frame step of the four play modes the
// generations share, the corners of krelNotifySprite and the proportional size.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace krel::sprites {

struct Corners {
    float x[4];
    float y[4];
};

// The four corners in world units, 1 to 4 at indexes 0 to 3: the stored ones when Transformed,
// otherwise the corners about the centre, rotated by Angle and moved to the centre on the
// processor. The centre, the sine and the cosine are rounded as glTranslatef / glRotatef take
// them, and each corner is rotated, then moved, as the matrix would.
template <typename Sprite>
Corners CornersOf(const Sprite& s) {
    if (s.Transformed) return Corners{{s.X1, s.X2, s.X3, s.X4}, {s.Y1, s.Y2, s.Y3, s.Y4}};
    const float hw = s.Width / 2, hh = s.Height / 2;
    const float cx = s.X + hw, cy = s.Y + hh;
    float sn = 0, cs = 1;
    if (s.Angle != 0) {
        const auto radians = float(double(s.Angle) * std::numbers::pi / 180.0);
        sn = std::sin(radians);
        cs = std::cos(radians);
    }
    const float x[4] = {-hw, -hw, hw, hw};
    const float y[4] = {-hh, hh, hh, -hh};
    Corners c;
    for (int k = 0; k < 4; ++k) {
        c.x[k] = cx + (cs * x[k] - sn * y[k]);
        c.y[k] = cy + (sn * x[k] + cs * y[k]);
    }
    return c;
}

// Play modes that both generations number alike; any other value steps nothing here.
inline constexpr uint8_t kLoopForward = 0, kLoopBack = 1, kOneForward = 2, kOneBack = 3;

// One frame step of an animated sprite at time `now` by the play mode `mode`, at most one per
// call: a step is due when FrameDelay is negative or `now` - LastFrameTime (unsigned) reaches
// it; a step taken stamps LastFrameTime.
template <typename Anim>
void StepAnimation(Anim& s, uint32_t now, uint8_t mode) {
    const bool due = s.FrameDelay < 0 || int64_t(uint32_t(now - s.LastFrameTime)) >= s.FrameDelay;
    if (!due) return;
    switch (mode) {
    case kLoopForward:
        s.Frame = s.Frame < s.LastFrame ? uint16_t(s.Frame + 1) : s.FirstFrame;
        break;
    case kLoopBack:
        s.Frame = s.Frame > s.FirstFrame ? uint16_t(s.Frame - 1) : s.LastFrame;
        break;
    case kOneForward:
        if (s.Frame == s.LastFrame) return;
        s.Frame = uint16_t(s.Frame + 1);
        break;
    case kOneBack:
        if (s.Frame == s.FirstFrame) return;
        s.Frame = uint16_t(s.Frame - 1);
        break;
    default:
        return;
    }
    s.LastFrameTime = now;
}

// The corner fields X1..Y4 of an extended or animated sprite from X, Y, Width, Height and Angle.
template <typename Sprite>
void NotifyCorners(Sprite& s) {
    const float hw = s.Width / 2, hh = s.Height / 2;
    const double a = -double(s.Angle) * std::numbers::pi / 180.0;
    const float sn = float(std::sin(a)), cs = float(std::cos(a));
    const float x[4] = {-hw, -hw, hw, hw};
    const float y[4] = {-hh, hh, hh, -hh};
    float* outX[4] = {&s.X1, &s.X2, &s.X3, &s.X4};
    float* outY[4] = {&s.Y1, &s.Y2, &s.Y3, &s.Y4};
    for (int k = 0; k < 4; ++k) {
        const float rx = x[k] * cs + y[k] * sn;
        const float ry = -x[k] * sn + y[k] * cs;
        *outX[k] = s.X + rx + hw;
        *outY[k] = s.Y + ry + hh;
    }
}

// Height (byWidth) or Width of a record from its texture's proportions; nothing without a
// texture or with one of size 0.
template <typename Sprite>
void ProportionalSize(Sprite& s, bool byWidth) {
    const auto* t = s.Texture;
    if (!t || t->Width == 0 || t->Height == 0) return;
    if (byWidth)
        s.Height = float(double(t->Height) / double(t->Width) * double(s.Width));
    else
        s.Width = float(double(t->Width) / double(t->Height) * double(s.Height));
}

} // namespace krel::sprites
