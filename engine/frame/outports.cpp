// The out-port calls both builds have, on the build's own table and record (ThisBuild()).
#include "engine/frame/build.h"
#include "kestrel_types.h"

using krel::ThisBuild;

extern "C" {

KREL_API TOutPort* krelGetMainOutPort(void) {
    return ThisBuild().outPorts.main();
}

KREL_API TOutPort* krelAddOutPort(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                  uint16_t FrameInterval) {
    return ThisBuild().outPorts.add(X, Y, Width, Height, FrameInterval);
}

KREL_API void krelApplyMainOutPortChanges(void) {
    ThisBuild().outPorts.applyMain();
}

KREL_API void krelGetWorldCoord(int16_t X, int16_t Y, float* WX, float* WY) {
    float wx = 0, wy = 0;
    ThisBuild().outPorts.worldPoint(X, Y, wx, wy);
    if (WX) *WX = wx;
    if (WY) *WY = wy;
}

} // extern "C"
