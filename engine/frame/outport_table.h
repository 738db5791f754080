// The out-port table and its arithmetic, written once for the out-port record of either
// generation of the library (the legacy record has no layer range): the reset at context
// creation, the rescale on resize, adding an out port, its frame statistics and the GL view of
// an out port. Each build keeps one table of its own record type, and hands the shared frame
// its hooks (HooksOf).
#pragma once

#include "engine/frame/build.h"
#include "engine/frame/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace krel::outports {

// Viewport and scissor rectangle of an out port, and its world window on an identity matrix.
template <class Port>
void ApplyView(const Port& p) {
    glViewport(p.X, p.Y, p.Width, p.Height);
    glScissor(p.X, p.Y, p.Width, p.Height);
    glLoadIdentity();
    gluOrtho2D(p.Left, p.Right, p.Bottom, p.Top);
}

// Frame statistics of an out port at tick count `now`: false (and nothing changed) when its
// frame interval has not elapsed since its last frame; otherwise the frame time, the delta
// from the previous frame, and the frame rate of each completed measuring second.
template <class Port>
bool BeginFrame(Port& p, uint32_t now) {
    if (uint32_t(now - p.FrameTime) < p.FrameInterval) return false;
    p.FrameTime = now;
    p.FrameDelta = now - p.LastFrameTime;
    p.SecondTime += p.FrameDelta;
    p.LastFrameTime = p.FrameTime;
    ++p.FrameCount;
    if (p.SecondTime >= 1000) {
        p.FPS = p.FrameCount;
        p.FrameCount = 0;
        p.SecondTime = 0;
    }
    return true;
}

// Entries are rescaled with factors in `Factor` precision.
template <class Port, class Factor>
class Table {
public:
    static_assert(std::is_trivially_copyable_v<Port>);

    Port& At(int index) { return ports_[size_t(index & 3)]; }
    // The out port being drawn (or drawn last).
    Port& Current() { return At(CurrentOutPortIndex()); }
    int Count() const { return count_; }
    void ClientSize(int& width, int& height) const {
        width = clientWidth_;
        height = clientHeight_;
    }

    // Only the main out port, enabled and covering the client area with the default world, and
    // current.
    void Reset(int clientWidth, int clientHeight) {
        std::memset(static_cast<void*>(ports_.data()), 0, sizeof ports_);
        clientWidth_ = clientWidth;
        clientHeight_ = clientHeight;
        Port& main = ports_[0];
        main.Enabled = 1;
        main.Width = clientWidth;
        main.Height = clientHeight;
        SetDefaultWorld(main);
        count_ = 1;
        Frame().currentOutPort = 0;
    }

    // Scales every enabled out port from the stored client size to the new one (edges rounded
    // to nearest, ties to even) and stores the new size. A size of 0 can be scaled neither from
    // nor to: the ports keep their rectangles, and a new size of 0 is not stored either.
    void Rescale(int newWidth, int newHeight) {
        if (newWidth <= 0 || newHeight <= 0) return;
        if (clientWidth_ > 0 && clientHeight_ > 0) {
            const Factor sx = Factor(newWidth) / Factor(clientWidth_);
            const Factor sy = Factor(newHeight) / Factor(clientHeight_);
            for (Port& p : ports_) {
                if (!p.Enabled) continue;
                p.X = Scale(p.X, sx);
                p.Y = Scale(p.Y, sy);
                p.Width = Scale(p.Width, sx);
                p.Height = Scale(p.Height, sy);
            }
        }
        clientWidth_ = newWidth;
        clientHeight_ = newHeight;
    }

    // Enables the free entry with the lowest index at the given rectangle with the default
    // world window; nil when four are enabled. Other fields keep what they held. (The caller
    // switches the scissor test on.)
    Port* Add(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t frameInterval) {
        if (count_ > 3) return nullptr;
        for (Port& p : ports_) {
            if (p.Enabled) continue;
            ++count_;
            p.Enabled = 1;
            p.X = x;
            p.Y = y;
            p.Width = width;
            p.Height = height;
            SetDefaultWorld(p);
            p.FrameInterval = frameInterval;
            return &p;
        }
        return nullptr;
    }

    // Disables an enabled entry of the table (anything else is ignored). True when that left at
    // most one out port enabled (the caller then switches the scissor test off).
    bool Delete(Port* port) {
        bool entry = false;
        for (const Port& p : ports_)
            entry = entry || port == &p;
        if (!entry || !port->Enabled || count_ == 0) return false;
        port->Enabled = 0;
        --count_;
        return count_ <= 1;
    }

private:
    static void SetDefaultWorld(Port& p) {
        p.Left = 0.0;
        p.Right = 4.0;
        p.Bottom = 3.0;
        p.Top = 0.0;
    }
    static int32_t Scale(int32_t v, Factor s) { return int32_t(std::nearbyint(Factor(v) * s)); }

    std::array<Port, 4> ports_{};
    int count_ = 1;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
};

// The shared frame's hooks on a build's table (`table` a Table of static storage), with the
// build's world-coordinate rule.
template <auto& table>
constexpr OutPortHooks HooksOf(void (*worldPoint)(int x, int y, float& wx, float& wy)) {
    return {
        .reset = [](int width, int height) { table.Reset(width, height); },
        .resize =
            [](int width, int height) {
                table.Rescale(width, height);
                const auto& main = table.At(0);
                glViewport(main.X, main.Y, main.Width, main.Height);
            },
        .enabled = [](int index) { return table.At(index).Enabled != 0; },
        .count = [] { return table.Count(); },
        .beginFrame =
            [](uint32_t now, uint32_t& delta) {
                auto& port = table.Current();
                if (!BeginFrame(port, now)) return false;
                delta = port.FrameDelta;
                return true;
            },
        .applyCurrent = [] { ApplyView(table.Current()); },
        .main = []() -> TOutPort* { return &table.At(0); },
        .add = [](int32_t x, int32_t y, int32_t width, int32_t height,
                  uint16_t frameInterval) -> TOutPort* {
            // The table is laid out anew when the rendering context is made: an out port
            // added without one would not survive, and its scissor switch would reach no
            // context.
            if (!HasRenderingContext()) return nullptr;
            TOutPort* p = table.Add(x, y, width, height, frameInterval);
            if (p) glEnable(GL_SCISSOR_TEST);
            return p;
        },
        .applyMain =
            [] {
                if (HasRenderingContext()) ApplyView(table.At(0));
            },
        .worldPoint = worldPoint,
    };
}

} // namespace krel::outports
