// Hit tests and collisions: open rectangles, centre distances and the push vector.
#include "kestrel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A record with the common header, as any kind would carry it; no engine is needed.
TEasySprite Box(float x, float y, float w, float h) {
    TEasySprite s;
    std::memset(&s, 0, sizeof s);
    s.X = x;
    s.Y = y;
    s.Width = w;
    s.Height = h;
    return s;
}

TEST(HitTests, PointInSpriteIsOpen) {
    const TEasySprite s = Box(1, 1, 2, 1);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {2, 1.5f, true},
        {1, 1.5f, false},                         // on the left edge
        {std::nextafter(1.0f, 2.0f), 1.5f, true}, // a hair inside it
        {3, 1.5f, false},                         // right edge
        {2, 1, false},                            // top edge
        {2, 2, false},                            // bottom edge
        {2.99f, 1.99f, true},
        {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(krelPointInSprite(&s, c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(HitTests, PointInSphereMeasuresFromTheCentre) {
    const TEasySprite s = Box(0, 0, 2, 2); // centre (1, 1)
    EXPECT_TRUE(krelPointInSphereSprite(&s, 1, 1.9f, 1));
    EXPECT_FALSE(krelPointInSphereSprite(&s, 1, 2.1f, 1));
    EXPECT_FALSE(krelPointInSphereSprite(&s, 2, 1, 1)); // exactly Radius away
    EXPECT_TRUE(krelPointInSphereSprite(&s, 1.6f, 1.6f, 1));
    EXPECT_FALSE(krelPointInSphereSprite(&s, 1.8f, 1.8f, 1));
}

TEST(HitTests, RectanglesOverlapOnlyStrictly) {
    struct Case {
        TEasySprite a, b;
        bool hit;
    } cases[] = {
        {Box(0, 0, 1, 1), Box(1, 0, 1, 1), false}, // touching along an edge
        {Box(0, 0, 1, 1), Box(0.99f, 0.5f, 1, 1), true},
        {Box(0, 0, 1, 1), Box(0, 1, 1, 1), false},
        {Box(0, 0, 4, 4), Box(1, 1, 1, 1), true}, // one inside the other
        {Box(0, 0, 1, 1), Box(2, 2, 1, 1), false},
        {Box(0, 0, 1, 1), Box(0.5f, -0.5f, 1, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krelCollideSpritesRects(&c.a, &c.b), c.hit) << c.b.X << ", " << c.b.Y;
        EXPECT_EQ(krelCollideSpritesRects(&c.b, &c.a), c.hit) << "swapped " << c.b.X;
    }
}

TEST(HitTests, SpheresCompareTheCentreDistanceWithRadius) {
    const TEasySprite a = Box(0, 0, 2, 2), b = Box(1, 0, 2, 2), same = Box(0.5f, 0.5f, 1, 1);
    EXPECT_TRUE(krelCollideSpritesSpheres(&a, &b, 2));
    EXPECT_FALSE(krelCollideSpritesSpheres(&a, &b, 1)); // exactly Radius apart
    EXPECT_TRUE(krelCollideSpritesSpheres(&a, &same, 0.001f));
    EXPECT_FALSE(krelCollideSpritesSpheres(&a, &same, 0));
}

TEST(HitTests, PushPutsTheCentresRadiusApart) {
    struct Case {
        TEasySprite a, b;
        float radius;
        bool hit;
        float px, py;
    } cases[] = {
        {Box(0, 0, 2, 2), Box(1, 0, 2, 2), 2, true, 1, 0},       // overlapping: push b away
        {Box(0, 0, 2, 2), Box(0, 3, 2, 2), 2, false, 0, -1},     // apart: pull b closer
        {Box(0, 0, 2, 2), Box(3, 4, 2, 2), 10, true, 3, 4},      // 3-4-5 triangle, 5 short
        {Box(0, 0, 2, 2), Box(0.5f, 0.5f, 1, 1), 1, true, 0, 0}, // same centre
    };
    for (const Case& c : cases) {
        TKrelPoint push{99, 99};
        EXPECT_EQ(krelCollideSpritesSpheres2(&c.a, &c.b, c.radius, &push), c.hit);
        EXPECT_NEAR(push.x, c.px, 1e-6) << c.b.X << ", " << c.b.Y;
        EXPECT_NEAR(push.y, c.py, 1e-6) << c.b.X << ", " << c.b.Y;
        // Moving the second record by Push leaves the centres Radius apart.
        if (c.px != 0 || c.py != 0) {
            const float dx = (c.a.X + c.a.Width / 2) - (c.b.X + push.x + c.b.Width / 2);
            const float dy = (c.a.Y + c.a.Height / 2) - (c.b.Y + push.y + c.b.Height / 2);
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 1e-5);
        }
    }
}

TEST(HitTests, RotationIsIgnored) {
    TSpriteEx s;
    std::memset(&s, 0, sizeof s);
    s.X = 0;
    s.Y = 0;
    s.Width = 2;
    s.Height = 0.5f;
    s.Angle = 90;
    EXPECT_TRUE(krelPointInSprite(&s, 1.8f, 0.25f));
    EXPECT_FALSE(krelPointInSprite(&s, 1, 0.9f));
}

} // namespace
