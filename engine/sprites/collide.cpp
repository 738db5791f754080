// Hit tests and collisions of records on layers, by their unrotated rectangles or by the
// distance of their centres. Every intermediate value is a float, as the records hold them.
#include "engine/sprites/layers.h"

#include <cmath>

namespace krel::sprites {
namespace {

struct Box {
    float x, y, w, h;
};

// The record must begin with the RecordHead fields; callers rule out null first.
Box BoxOf(const void* record) {
    const auto* r = static_cast<const RecordHead*>(record);
    return Box{r->X, r->Y, r->Width, r->Height};
}

float CentreX(const Box& b) {
    return b.x + b.w / 2;
}
float CentreY(const Box& b) {
    return b.y + b.h / 2;
}

float Length(float dx, float dy) {
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace
} // namespace krel::sprites

using namespace krel::sprites;

extern "C" {

KREL_API uint8_t krelPointInSprite(const void* Sprite, float X, float Y) {
    if (!Sprite) return 0;
    const Box b = BoxOf(Sprite);
    // Strict on all four sides: with x 0 and width 0.5, X = 0.25 can hit, while 0 and 0.5 miss.
    return X > b.x && X < b.x + b.w && Y > b.y && Y < b.y + b.h;
}

KREL_API uint8_t krelPointInSphereSprite(const void* Sprite, float X, float Y, float Radius) {
    if (!Sprite) return 0;
    const Box b = BoxOf(Sprite);
    return Length(CentreX(b) - X, CentreY(b) - Y) < Radius;
}

KREL_API uint8_t krelCollideSpritesRects(const void* Sprite1, const void* Sprite2) {
    if (!Sprite1 || !Sprite2) return 0;
    const Box a = BoxOf(Sprite1), b = BoxOf(Sprite2);
    // On both axes each box must start before the other ends, so boxes that merely touch, such as
    // 0..1 and 1..2, do not collide.
    return a.x < b.x + b.w && a.y < b.y + b.h && b.x < a.x + a.w && b.y < a.y + a.h;
}

KREL_API uint8_t krelCollideSpritesSpheres(const void* Sprite1, const void* Sprite2, float Radius) {
    if (!Sprite1 || !Sprite2) return 0;
    const Box a = BoxOf(Sprite1), b = BoxOf(Sprite2);
    // Radius is compared with the whole centre distance, so it acts as the sum of both sprites'
    // radii.
    return Length(CentreX(a) - CentreX(b), CentreY(a) - CentreY(b)) < Radius;
}

KREL_API uint8_t krelCollideSpritesSpheres2(const void* Sprite1, const void* Sprite2, float Radius,
                                            TKrelPoint* Push) {
    if (!Sprite1 || !Sprite2) return 0;
    const Box a = BoxOf(Sprite1), b = BoxOf(Sprite2);
    float dx = CentreX(a) - CentreX(b);
    float dy = CentreY(a) - CentreY(b);
    const float d = Length(dx, dy);
    const bool hit = d < Radius;
    // Coinciding centres have no direction; skipping the division avoids 0/0 and leaves Push at
    // zero, though hit may be true.
    if (static_cast<long double>(d) > 0.00001L) {
        dx = dx / d;
        dy = dy / d;
    }
    const float p = d - Radius;
    // Written on a miss too. Centre offset (3, 4) with Radius 10 gives d = 5, p = -5 and Push (-3,
    // -4); subtracting that from Sprite1's position sets the centres 10 apart.
    if (Push) *Push = TKrelPoint{p * dx, p * dy};
    return hit;
}

} // extern "C"
