// Calls that need the rendering context, made before krelInit and after teardown: those that
// create something return nil, the others do nothing; with the engine up, the same calls work.
#include "harness.h"
#include "pack_fixtures.h"

#include "engine/frame/frame.h"
#include "engine/resources/textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krel;
using namespace krel::testing;
using namespace packtest;

namespace {

// What the creating calls returned.
struct Created {
    PTexture direct = nullptr;
    PTexture file = nullptr;
    PTexture mipmapped = nullptr;
    PTexture chunk = nullptr;
    POutPort port = nullptr;
};

Created CallEverything(const std::string& image, PPackFile pack) {
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
    Created c;
    c.direct = krelAddDirectTexture(rgba, sizeof rgba, 2, 2, 32, tfNearest, tmModulate, tcqNone, 0);
    c.file = krelAddTexture(image.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0);
    c.mipmapped = krelAddTexture(image.c_str(), tfMMLinear, tmModulate, tcqRGBA_DXT5, 1, 0, 1);
    c.chunk = krelReadTextureChunk(pack, "tex", tfLinear, tmModulate, 0);
    c.port = krelAddOutPort(0, 0, 10, 10, 0);

    // The rest change GL state only; without a context they must not reach GL.
    TTexture fake{};
    fake.Alpha = 1;
    krelApplyTexture(c.direct ? c.direct : &fake);
    krelUnApplyTexture();
    krelScissorTest(1, 0);
    krelApplyMainOutPortChanges();
    krelDeleteOutPort(c.port);
    krelSetClearColor(0.5f, 0.25f, 1);
    krelSetAlphaTest(atPrecision);
    krelIncludeOpt(optVSync);
    krelExcludeOpt(optVSync);
    krelRender();
    return c;
}

TEST(WithoutContext, CallsThatNeedGLGiveNilOrDoNothingBeforeStartUpAndAfterTeardown) {
    ScratchDir dir;
    // Odd sizes: the load scales, and the mipmap builder rescales too.
    const std::string path = dir.File("image.tga");
    WriteBytes(path, krelpak::EncodeTGA(Pattern(3, 5, 24)));
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(
        krelpak::TexturePayload(Pattern(4, 4, 32), krelpak::TextureFormat::DXT5, payload, error))
        << error;
    WriteBytes(dir.File("p.pak"), BuildPack({Chunk("tex", payload)}));
    PPackFile pack = krelOpenPack(dir.File("p.pak").c_str()); // needs no context
    ASSERT_NE(pack, nullptr);

    auto expectNothing = [](const Created& c, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(c.direct, nullptr);
        EXPECT_EQ(c.file, nullptr);
        EXPECT_EQ(c.mipmapped, nullptr);
        EXPECT_EQ(c.chunk, nullptr);
        EXPECT_EQ(c.port, nullptr);
        EXPECT_TRUE(textures::Table().empty());
    };
    expectNothing(CallEverything(path, pack), "before krelInit");

    UseTestClock();
    ASSERT_NE(StartEngine(), 0u);
    const Created up = CallEverything(path, pack);
    EXPECT_NE(up.direct, nullptr);
    EXPECT_NE(up.file, nullptr);
    EXPECT_NE(up.mipmapped, nullptr);
    EXPECT_NE(up.chunk, nullptr);
    EXPECT_NE(up.port, nullptr);
    EXPECT_EQ(textures::Table().size(), 4u);
    krelDestroy();

    expectNothing(CallEverything(path, pack), "after teardown");
    krelClosePack(pack);
}

} // namespace
