// Short effects: fades, shakes and timed user events in a table of records that never move, run
// by the frame before and after the layers.
#include "engine/effects/short_effects.h"

#include "engine/frame/frame.h"
#include "engine/frame/free_slots.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/current_outports.h"
#include "engine/platform/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

namespace krel::effects {
namespace {

// The table grows by this many records; a block of them never moves.
constexpr size_t kGrowth = 5;

struct Chunk {
    TShortEffect records[kGrowth];
    // Serial of the pass during which a record was made (0: outside a pass); such a record
    // first runs in a later pass.
    uint64_t madeInPass[kGrowth];
    bool low; // placed by AllocateLow
};

std::vector<Chunk*> g_chunks;
// The records whose Active is clear, by index, as the engine last saw them: a maker takes the
// lowest without searching the table. The application may clear Active itself (in a callback,
// to stop its effect): a pass marks every record it walks as it finds it, and a maker looks at
// the record whose callback is running first.
FreeSlots g_free;
constexpr size_t kNoRecord = SIZE_MAX;
size_t g_running = kNoRecord; // the record whose callback runs
int g_passDepth = 0;
uint64_t g_passSerial = 0;
uint32_t g_generation = 0; // changes whenever the table is released

// A shake dropped by krelClearShortEffects leaves the main view displaced: the next pass
// before the sprites of the main out port puts it back at rest.
bool g_restPending = false;
TKrelRect2 g_restView{};

// A zero-filled block of records. Blocks go to the low 4 GiB where the platform can put them,
// so that a record's address fits the LongWord UserData the makers store it in.
Chunk* NewChunk() {
    Chunk* c = static_cast<Chunk*>(plat::AllocateLow(sizeof(Chunk)));
    if (c) {
        c->low = true;
        return c;
    }
    c = static_cast<Chunk*>(std::calloc(1, sizeof(Chunk)));
    return c;
}

void FreeChunk(void* block) {
    Chunk* c = static_cast<Chunk*>(block);
    if (c->low)
        plat::FreeLow(c, sizeof(Chunk));
    else
        std::free(c);
}

TShortEffect& RecordAt(size_t index) {
    return g_chunks[index / kGrowth]->records[index % kGrowth];
}

// Marks record `index` free or taken as its Active field says.
void Mark(size_t index, const TShortEffect& e) {
    if (e.Active)
        g_free.SetTaken(index);
    else
        g_free.SetFree(index);
}

// Drops the table. During a walk its blocks stay readable until the pass ends: the callback
// that released it still holds its record.
void ReleaseTable() {
    if (g_chunks.empty()) return;
    ++g_generation;
    g_free.Clear();
    g_running = kNoRecord; // its record went with the table
    std::vector<Chunk*> chunks;
    chunks.swap(g_chunks);
    for (Chunk* c : chunks)
        lifetime::Retire(c, FreeChunk);
}

// Index of the first free record, in index order, taken; the table grows by a block when every
// record runs. kNoRecord only when memory runs out.
size_t TakeFreeRecord() {
    if (g_running < ShortEffectCount()) Mark(g_running, RecordAt(g_running));
    for (size_t i = g_free.Lowest(); i != FreeSlots::kNone; i = g_free.Lowest()) {
        g_free.SetTaken(i);
        if (!RecordAt(i).Active) return i;
        // Set running by the application since the engine last looked: it stays taken.
    }
    const size_t first = g_chunks.size() * kGrowth;
    Chunk* c = NewChunk();
    if (!c) return kNoRecord;
    try {
        if (g_chunks.size() == g_chunks.capacity()) g_chunks.reserve(2 * g_chunks.size() + 1);
        while (g_free.Size() < first + kGrowth)
            g_free.Append();
    } catch (const std::bad_alloc&) {
        FreeChunk(c);
        return kNoRecord;
    }
    g_chunks.push_back(c);
    for (size_t i = first + 1; i < first + kGrowth; ++i)
        g_free.SetFree(i);
    return first;
}

// The first free record (see TakeFreeRecord); nil only when memory runs out.
TShortEffect* AllocShortEffect() {
    const size_t index = TakeFreeRecord();
    if (index == kNoRecord) return nullptr;
    g_chunks[index / kGrowth]->madeInPass[index % kGrowth] = g_passDepth ? g_passSerial : 0;
    return &RecordAt(index);
}

TShortEffect* Make(TShortEffectType type) {
    TShortEffect* e = AllocShortEffect();
    if (!e) return nullptr;
    e->EffectType = type;
    e->LastCall = e->StartTime = EngineTime();
    e->Active = 1;
    return e;
}

uint32_t AddressOf(const TShortEffect* e) {
    return uint32_t(reinterpret_cast<uintptr_t>(e));
}

bool Ended(const TShortEffect& e, uint32_t now) {
    return uint32_t(now - e.StartTime) > e.Duration;
}

// Part of the duration that has passed; a duration of 0 is over at once.
float Progress(const TShortEffect& e, uint32_t now) {
    return e.Duration ? float(uint32_t(now - e.StartTime)) / float(e.Duration) : 1.0f;
}

void Fade(const TShortEffect& e, uint32_t now, const TOutPort& view) {
    const float k = Progress(e, now);
    const TKRELColor& a = e.FromColor;
    const TKRELColor& b = e.ToColor;
    gl::Disable(gl::Cap::Texture2D);
    gl::Enable(gl::Cap::Blend);
    gl::Enable(gl::Cap::AlphaTest);
    gl::Color((1 - k) * a.r + k * b.r, (1 - k) * a.g + k * b.g, (1 - k) * a.b + k * b.b,
              (1 - k) * a.a + k * b.a);
    glRectd(view.Left, view.Top, view.Right, view.Bottom);
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::AlphaTest);
}

void LoadView(const TKrelRect2& v, double dx, double dy) {
    glLoadIdentity();
    gluOrtho2D(v.Left + dx, v.Right + dx, v.Bottom + dy, v.Top + dy);
}

void Shake(TShortEffect& e, uint32_t now) {
    const double k = 1.0 - double(Progress(e, now));
    const double s = std::sin(k * std::numbers::pi * 2 * double(e.Swings));
    if (e.RandomDir && std::fabs(s) < 0.1) {
        const double a = Random() * std::numbers::pi * 2;
        e.Direction =
            TKrelPoint{float(e.Amplitude * std::sin(a)), float(e.Amplitude * std::cos(a))};
    }
    if (Ended(e, now))
        LoadView(e.BaseView, 0, 0);
    else
        LoadView(e.BaseView, k * s * e.Direction.x, k * s * e.Direction.y);
}

// Calls a callback of record `index`. False when the callback released the table.
bool Call(TUserProc proc, TShortEffect& e, size_t index, uint32_t generation) {
    const size_t outer = g_running;
    g_running = index;
    proc(e.UserData, &e);
    g_running = outer;
    gl::Forget(); // the application may have changed GL state
    return g_generation == generation;
}

// The end or a tick of running record `index`. False when a callback released the table: the
// pass stops without touching the record again.
bool EndOrTick(TShortEffect& e, size_t index, uint32_t now, uint32_t generation) {
    if (Ended(e, now)) {
        if (e.OnEnd && !Call(e.OnEnd, e, index, generation)) return false;
        e.Active = 0;
        g_free.SetFree(index);
    } else if (e.OnTick && (e.Period == 0 || uint32_t(now - e.LastCall) >= e.Period)) {
        e.LastCall = now;
        if (!Call(e.OnTick, e, index, generation)) return false;
        Mark(index, e);
    }
    return true;
}

} // namespace

void RunShortEffects(bool beforeSprites) {
    const bool mainPort = CurrentOutPortIndex() == 0;
    if (beforeSprites && mainPort && g_restPending) {
        g_restPending = false;
        LoadView(g_restView, 0, 0);
    }
    if (g_chunks.empty()) return;
    const uint32_t now = EngineTime();
    const TOutPort& view = outports::Current();
    // Records added by callbacks during the pass (beyond this size, or taken from free ones)
    // first run in a later pass.
    const size_t size = g_chunks.size() * kGrowth;
    const uint32_t generation = g_generation;
    lifetime::WalkScope walk;
    ++g_passDepth;
    const uint64_t serial = ++g_passSerial;
    for (size_t i = 0; i < size && g_generation == generation; ++i) {
        Chunk* c = g_chunks[i / kGrowth];
        TShortEffect& e = c->records[i % kGrowth];
        Mark(i, e);
        if (!e.Active || (e.BeforeSprites != 0) != beforeSprites) continue;
        if (c->madeInPass[i % kGrowth] == serial) continue;
        switch (e.EffectType) {
        case setFade:
            Fade(e, now, view);
            break;
        case setShake:
            if (mainPort) Shake(e, now);
            break;
        default:
            break;
        }
        if (!EndOrTick(e, i, now, generation)) break;
    }
    --g_passDepth;
}

void TearDownShortEffects() {
    ReleaseTable();
    g_restPending = false;
}

size_t ShortEffectCount() {
    return g_chunks.size() * kGrowth;
}

PShortEffect ShortEffectAt(size_t index) {
    if (index >= ShortEffectCount()) return nullptr;
    return &RecordAt(index);
}

} // namespace krel::effects

using namespace krel;
using namespace krel::effects;

extern "C" {

KREL_API void krelMakeUserEvents(uint32_t Duration, uint32_t Period, uint32_t UserData,
                                 TUserProc OnTick, TUserProc OnEnd) {
    TShortEffect* e = Make(setUser);
    if (!e) return;
    e->Duration = Duration;
    e->Period = Period;
    e->BeforeSprites = 1;
    e->OnTick = OnTick;
    e->OnEnd = OnEnd;
    e->UserData = UserData ? UserData : AddressOf(e);
}

KREL_API void krelMakeFadeEffect(uint32_t Duration, TKRELColor FromColor, TKRELColor ToColor,
                                 TUserProc OnEnd) {
    TShortEffect* e = Make(setFade);
    if (!e) return;
    e->Duration = Duration;
    e->Period = 0;
    e->BeforeSprites = 0;
    e->OnTick = nullptr;
    e->OnEnd = OnEnd;
    e->UserData = AddressOf(e);
    e->FromColor = FromColor;
    e->ToColor = ToColor;
}

KREL_API void krelMakeShakeEffect(uint32_t Duration, uint32_t Swings, float DirX, float DirY,
                                  uint8_t RandomDir) {
    TShortEffect* e = Make(setShake);
    if (!e) return;
    e->Duration = Duration;
    e->Period = 0;
    e->BeforeSprites = 1;
    e->OnTick = nullptr;
    e->OnEnd = nullptr;
    e->Swings = Swings;
    e->RandomDir = RandomDir;
    const TOutPort& main = outports::At(0);
    e->BaseView =
        TKrelRect2{float(main.Left), float(main.Top), float(main.Right), float(main.Bottom)};
    e->Direction = TKrelPoint{DirX, DirY};
    e->Amplitude = std::sqrt(DirX * DirX + DirY * DirY);
}

KREL_API void krelClearShortEffects(void) {
    // A running shake leaves the view where it swung to; it comes back to rest.
    for (Chunk* c : g_chunks)
        for (const TShortEffect& e : c->records)
            if (e.Active && e.EffectType == setShake) {
                g_restPending = true;
                g_restView = e.BaseView;
            }
    ReleaseTable();
}

} // extern "C"
