// Lightning: the displacements of main bolts and side branches, the vertices drawn (read back
// through GL's feedback mode) along the axis and its rotation, the regeneration interval, and
// the core line's width.
#include "effects_scene.h"

#include "engine/effects/effect_pass.h"
#include "engine/frame/glstate.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace krel::testing;
using namespace effects_scene;

namespace {

using Thor = EffectScene;

struct Vertex {
    float x, y;
};

// The vertices of the core lines of one drawing of the owner's effects, in world coordinates,
// one list per line strip.
std::vector<std::vector<Vertex>> CoreLines(PUserObject owner) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    krel::effects::DrawSlots(krel::effects::FieldsOf(owner), owner, pstUserObject, false);
    const GLint n = glRenderMode(GL_RENDER);
    krel::gl::Forget();
    // Window pixels to world units of the default 4 x 3 world window (40 pixels per unit).
    auto world = [&](GLint at) { return Vertex{buffer[at] / 40, 3 - buffer[at + 1] / 40}; };
    std::vector<std::vector<Vertex>> lines;
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            i += 2 * GLint(buffer[i]) + 1;
        } else if (token == GL_LINE_RESET_TOKEN || token == GL_LINE_TOKEN) {
            // A segment that does not go on from the last one starts a strip (drivers differ
            // in marking it).
            const Vertex from = world(i), to = world(i + 2);
            const bool goesOn = !lines.empty() && token == GL_LINE_TOKEN &&
                                lines.back().back().x == from.x && lines.back().back().y == from.y;
            if (!goesOn) lines.push_back({from});
            lines.back().push_back(to);
            i += 4;
        } else if (token == GL_POINT_TOKEN || token == GL_PASS_THROUGH_TOKEN) {
            i += token == GL_POINT_TOKEN ? 2 : 1;
        } else {
            ADD_FAILURE() << "feedback token " << token;
            break;
        }
    }
    return lines;
}

TEST_F(Thor, MainBoltsJitterAboutTheAxisAndSideBranchesWalkFromIt) {
    PEffect e = krelAddThor(1, 2, 0.5f, 0.2f, 3, 0, krelPoint(0, 0), 100, 24);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Count, 3u);
    EXPECT_EQ(e->EdgeColor.b, 1);
    EXPECT_EQ(e->EdgeColor.a, 0.5f);
    for (uint32_t b = 0; b < 3; ++b) {
        const TThorPart& part = e->Branches[b];
        EXPECT_EQ(part.LastIndex, 23u);
        EXPECT_EQ(part.MainBolt, b == 0);
        EXPECT_EQ(part.LineWidth, 0);
        float spread = 0;
        for (uint32_t j = 0; j <= 23; ++j) {
            const float from = part.MainBolt ? 0 : (j ? part.Offsets[j - 1] : 0);
            EXPECT_LE(std::fabs(part.Offsets[j] - from), 0.1f) << "branch " << b << " vertex " << j;
            spread = std::max(spread, std::fabs(part.Offsets[j]));
        }
        EXPECT_GT(spread, 0.02f);
        if (!part.MainBolt) {
            EXPECT_EQ(part.Offsets[0], 0);
        }
    }
}

TEST_F(Thor, VerticesEvenlySpacedAlongTheAxisFromTheOriginToItsLength) {
    PUserObject o = Owner(0, 1, 1, 1); // centre (0.5, 1.5)
    PEffect e = krelAddThor(1, 1, 0.5f, 0.2f, 3, 0, krelPoint(0, 0), 100, 24);
    e->Branches[0].Offsets[0] = 0.05f; // a main bolt's first vertex is displaced like the rest
    o->Effects[0] = e;
    const auto lines = CoreLines(o);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t b = 0; b < 2; ++b) {
        ASSERT_EQ(lines[b].size(), 24u); // 23 segments
        for (size_t j = 0; j < 24; ++j) {
            EXPECT_NEAR(lines[b][j].x, 0.5f + 3.0f * float(j) / 23, 1e-3);
            EXPECT_NEAR(lines[b][j].y, 1.5f + e->Branches[b].Offsets[j], 1e-3);
        }
    }
    EXPECT_NEAR(lines[1][0].y, 1.5f, 1e-4); // the side branch starts on the axis
    EXPECT_NEAR(lines[0][0].y, 1.55f, 1e-3);

    // Rotated by 90 degrees the bolt runs down the world's positive y axis.
    o->X = 1.5f;
    o->Y = 0; // centre (2, 0.5)
    e->Angle = 90;
    e->Length = 1.2f;
    const auto turned = CoreLines(o);
    ASSERT_EQ(turned.size(), 2u);
    for (size_t j = 0; j < 24; ++j) {
        EXPECT_NEAR(turned[1][j].x, 2 - e->Branches[1].Offsets[j], 1e-3);
        EXPECT_NEAR(turned[1][j].y, 0.5f + 1.2f * float(j) / 23, 1e-3);
    }
}

TEST_F(Thor, TheShapeChangesOnlyAtRegenerations) {
    PUserObject o = Owner(0, 1, 1, 1);
    PEffect e = krelAddThor(1, 0, 0.5f, 0.2f, 3, 0, krelPoint(0, 0), 100, 24);
    o->Effects[0] = e;
    std::vector<float> shape(e->Branches[0].Offsets, e->Branches[0].Offsets + 24);
    std::vector<int> changes;
    for (int frame = 1; frame <= 15; ++frame) {
        Step(16);
        const std::vector<float> now(e->Branches[0].Offsets, e->Branches[0].Offsets + 24);
        if (now != shape) changes.push_back(frame);
        shape = now;
    }
    // Interval 100 and frames every 16 ms: a new bolt every seventh frame, 112 ms.
    EXPECT_EQ(changes, (std::vector<int>{7, 14}));
    // Paused, the bolt stands still.
    krelPause();
    for (int frame = 0; frame < 10; ++frame)
        Step(16);
    EXPECT_EQ(std::vector<float>(e->Branches[0].Offsets, e->Branches[0].Offsets + 24), shape);
    krelPause();
}

// Rows of white core-line pixels in one column of a frame.
int CoreRows(const Image& frame, int x) {
    int rows = 0;
    for (int y = 0; y < frame.height; ++y)
        rows += frame.At(x, y) == 0xFFFFFF;
    return rows;
}

TEST_F(Thor, ALineWidthIsSetForItsBranchAndPutBackToOne) {
    // Centre on the middle of pixel row 59 from the top.
    PUserObject o = Owner(0, 0.9875f, 1, 1);
    // No amplitude: straight core lines, no glow.
    PEffect e = krelAddThor(1, 0, 0.5f, 0, 3, 0, krelPoint(0, 0), 100, 24);
    o->Effects[0] = e;
    // Width 0: the core is drawn with the width that was current.
    glLineWidth(5);
    krel::gl::Forget();
    EXPECT_EQ(CoreRows(StepAndCapture(16), 80), 5);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 5);

    e->Branches[0].LineWidth = 3;
    EXPECT_EQ(CoreRows(StepAndCapture(16), 80), 3);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1);
}

} // namespace
