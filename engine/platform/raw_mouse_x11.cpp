// The system mouse from the X input extension's raw events. Raw events report the device
// itself: they reach a client that selects them on the root window whatever window the pointer
// is over and whichever window has the focus, like a mouse read in the background.
#include "engine/platform/raw_mouse.h"

#include "engine/platform/testhooks.h"
#include "engine/platform/xconnections.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
// X names the core buttons by macros; the engine's mouse objects use the name.
#undef Button1

#include <atomic>
#include <cmath>
#include <vector>

namespace krel::plat {

// An absolute device's axis: its last position, from which movements are taken.
struct AbsoluteAxis {
    bool known = false;
    double last = 0;
};

// How a pointer device reports its first two axes (x, y).
struct RawSource {
    int device = 0;
    bool absolute[2] = {false, false};
    AbsoluteAxis axes[2];
};

struct RawMouse {
    Display* display = nullptr;
    int opcode = 0; // the extension's major opcode
    std::atomic<bool> lost{false};
    bool sourcesKnown = false;
    std::vector<RawSource> sources;
    double remainder[2] = {0, 0}; // fractions of movement not yet handed out
};

namespace {

std::atomic<bool> g_disabled{false}; // test hook: the X server offers no raw events

void Select(Display* dpy, int device, std::initializer_list<int> events) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int e : events)
        XISetMask(bits, e);
    XIEventMask mask{device, int(sizeof bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
}

// The pointer devices and the modes of their x and y axes (asked again after the devices
// changed). Positions kept from before stay with their devices.
void LearnSources(RawMouse& m) {
    std::vector<RawSource> sources;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(m.display, XIAllDevices, &count);
    for (int i = 0; info && i < count; ++i) {
        const XIDeviceInfo& d = info[i];
        if (d.use != XISlavePointer && d.use != XIFloatingSlave) continue;
        RawSource s;
        s.device = d.deviceid;
        for (const RawSource& old : m.sources)
            if (old.device == s.device) s = old;
        for (int c = 0; c < d.num_classes; ++c) {
            if (d.classes[c]->type != XIValuatorClass) continue;
            const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(d.classes[c]);
            if (v->number == 0 || v->number == 1) s.absolute[v->number] = v->mode == XIModeAbsolute;
        }
        sources.push_back(s);
    }
    if (info) XIFreeDeviceInfo(info);
    m.sources = std::move(sources);
    m.sourcesKnown = true;
}

RawSource* SourceOf(RawMouse& m, int device) {
    if (!m.sourcesKnown) LearnSources(m);
    for (RawSource& s : m.sources)
        if (s.device == device) return &s;
    return nullptr;
}

void TakeMotion(RawMouse& m, const XIRawEvent& r, void (*take)(void*, const MouseEvent&),
                void* context) {
    RawSource* source = SourceOf(m, r.sourceid);
    // The values of the set bits follow one another; x and y are the first two axes.
    const double* value = r.raw_values;
    for (int axis = 0; axis < 2 && axis < r.valuators.mask_len * 8; ++axis) {
        if (!XIMaskIsSet(r.valuators.mask, axis)) continue;
        double move = *value++;
        if (source && source->absolute[axis]) {
            AbsoluteAxis& a = source->axes[axis];
            const double at = move;
            move = a.known ? at - a.last : 0;
            a.known = true;
            a.last = at;
        }
        m.remainder[axis] += move;
        const double whole = std::trunc(m.remainder[axis]);
        m.remainder[axis] -= whole;
        if (whole != 0)
            take(context,
                 MouseEvent{axis == 0 ? MouseObject::X : MouseObject::Y, uint32_t(int32_t(whole))});
    }
}

void TakeButton(const XIRawEvent& r, bool down, void (*take)(void*, const MouseEvent&),
                void* context) {
    switch (r.detail) {
    case 1:
        take(context, MouseEvent{MouseObject::Button0, down ? 0x80u : 0u});
        break;
    case 3:
        take(context, MouseEvent{MouseObject::Button1, down ? 0x80u : 0u});
        break;
    case 4: // a notch of the wheel up, or down
    case 5:
        if (down)
            take(context, MouseEvent{MouseObject::Wheel, r.detail == 4 ? 120u : uint32_t(-120)});
        break;
    default:
        break;
    }
}

} // namespace

RawMouse* OpenRawMouse() {
    if (g_disabled) return nullptr;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    int opcode = 0, firstEvent = 0, firstError = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(dpy, &major, &minor) != Success || major < 2) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    auto* m = new RawMouse;
    m->display = dpy;
    m->opcode = opcode;
    KeepConnection(dpy, &m->lost);
    // Raw events once per master pointer (all mice together, as the system mouse), and the
    // news of devices coming and going.
    Select(dpy, XIAllMasterDevices, {XI_RawMotion, XI_RawButtonPress, XI_RawButtonRelease});
    Select(dpy, XIAllDevices, {XI_HierarchyChanged});
    XSync(dpy, False); // selected before the caller goes on
    return m;
}

void CloseRawMouse(RawMouse* m) {
    if (!m) return;
    ForgetConnection(m->display);
    XCloseDisplay(m->display);
    delete m;
}

void ReadRawMouse(RawMouse* m, void (*take)(void*, const MouseEvent&), void* context) {
    if (!m) return;
    while (!m->lost && XPending(m->display) > 0) {
        XEvent e;
        XNextEvent(m->display, &e);
        XGenericEventCookie& c = e.xcookie;
        if (c.type != GenericEvent || c.extension != m->opcode || !XGetEventData(m->display, &c))
            continue;
        switch (c.evtype) {
        case XI_RawMotion:
            TakeMotion(*m, *static_cast<const XIRawEvent*>(c.data), take, context);
            break;
        case XI_RawButtonPress:
        case XI_RawButtonRelease:
            TakeButton(*static_cast<const XIRawEvent*>(c.data), c.evtype == XI_RawButtonPress, take,
                       context);
            break;
        case XI_HierarchyChanged:
            m->sourcesKnown = false;
            break;
        default:
            break;
        }
        XFreeEventData(m->display, &c);
    }
}

void DiscardRawMouse(RawMouse* m) {
    ReadRawMouse(
        m, [](void*, const MouseEvent&) {}, nullptr);
    if (m) m->remainder[0] = m->remainder[1] = 0;
}

namespace test {

void DisableRawMouse(bool disabled) {
    g_disabled = disabled;
}

} // namespace test
} // namespace krel::plat
