// Lines with reserved room must behave exactly like lines sized afresh: the
// reservation only saves the allocation.
#include "rvb/delay.h"
#include "rvb/fdnrev2.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<float> ramp (int n, float from)
{
    std::vector<float> v;
    for (int k = 0; k < n; ++k)
        v.push_back (from + static_cast<float> (k));
    return v;
}

template <typename Line>
std::vector<float> drain (Line& line, int n)
{
    std::vector<float> out;
    for (int k = 0; k < n; ++k)
        out.push_back (line.process (0.0f));
    return out;
}

struct Resize
{
    int from, fed, to;
};

const Resize resizes[] = { { 5, 3, 9 }, { 5, 7, 9 }, { 9, 13, 4 }, { 6, 6, 6 }, { 7, 2, 3 } };

TEST (RvbReserve, DelayMovesItsContentInPlace)
{
    for (const Resize r : resizes)
    {
        rvb::delay_f fresh, reserved;
        fresh.setsize (r.from);
        reserved.setsize (r.from);
        reserved.reserve (32);
        float* before = reserved.buffer;
        for (float x : ramp (r.fed, 1.0f))
        {
            fresh.process (x);
            reserved.process (x);
        }
        fresh.setsize (r.to);
        reserved.setsize (r.to);
        EXPECT_EQ (reserved.buffer, before) << "no new buffer";
        EXPECT_EQ (reserved.getsize(), r.to);
        EXPECT_EQ (drain (reserved, r.to + 2), drain (fresh, r.to + 2)) << r.from << " -> " << r.to;
    }
}

TEST (RvbReserve, CombMovesItsContentInPlace)
{
    for (const Resize r : resizes)
    {
        rvb::comb_f fresh, reserved;
        for (auto* c : { &fresh, &reserved })
        {
            c->setsize (r.from);
            c->setfeedback (0.5f);
            c->setdamp (0.2f);
        }
        reserved.reserve (32);
        float* before = reserved.buffer;
        for (float x : ramp (r.fed, 1.0f))
        {
            fresh.process (x);
            reserved.process (x);
        }
        fresh.setsize (r.to);
        reserved.setsize (r.to);
        EXPECT_EQ (reserved.buffer, before);
        EXPECT_EQ (reserved.filterstore, 0.0f);
        EXPECT_EQ (drain (reserved, 2 * r.to), drain (fresh, 2 * r.to)) << r.from << " -> " << r.to;
    }
}

TEST (RvbReserve, ModulatedLineIsEmptiedInPlace)
{
    rvb::delaym_f fresh, reserved;
    fresh.setsize (20, 4);
    reserved.reserve (64);
    reserved.setsize (20, 4);
    float* before = reserved.buffer;
    for (float x : ramp (30, 1.0f))
    {
        fresh.process (x, 0.3f);
        reserved.process (x, 0.3f);
    }
    fresh.setsize (37, 5);
    reserved.setsize (37, 5);
    EXPECT_EQ (reserved.buffer, before);
    EXPECT_EQ (reserved.length, 42);
    std::vector<float> a, b;
    for (float x : ramp (60, 2.0f))
    {
        a.push_back (fresh.process (x, -0.4f));
        b.push_back (reserved.process (x, -0.4f));
    }
    EXPECT_EQ (a, b);
}

TEST (RvbReserve, ReservedModelSoundsTheSameAndKeepsItsBuffers)
{
    std::vector<float> in (20000);
    unsigned seed = 3;
    for (auto& x : in)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<int> (seed >> 9) - (1 << 22)) / static_cast<float> (1 << 22);
    }
    rvb::fdnrev2_f plain, reserved;
    reserved.setmaxsizefactor (0.75f);
    reserved.setmaxinitialdelayms (100.0f);
    reserved.setmaxwander (40.0f);
    reserved.setsamplerate (48000.0f);
    plain.setsamplerate (48000.0f);
    for (auto* r : { &plain, &reserved })
    {
        r->setsizefactor (0.3f);
        r->setinitialdelayms (4.0f);
    }
    const float* lines[] = { reserved.linedelay[3].buffer, reserved.lineallpass[5].buffer, reserved.inputapR[0].buffer,
                             reserved.spincombL.buffer, reserved.wetdelayL.buffer };
    std::vector<float> aL (in.size()), aR (in.size()), bL (in.size()), bR (in.size());
    const auto run = [&] (size_t from, size_t to)
    {
        plain.process (in.data() + from, in.data() + from, aL.data() + from, aR.data() + from, static_cast<int> (to - from));
        reserved.process (in.data() + from, in.data() + from, bL.data() + from, bR.data() + from, static_cast<int> (to - from));
    };
    run (0, 5000);
    for (auto* r : { &plain, &reserved })
    {
        r->setsizefactor (0.75f);
        r->setwander (40.0f);
        r->setinitialdelayms (100.0f);
    }
    run (5000, 12000);
    for (auto* r : { &plain, &reserved })
    {
        r->setsizefactor (0.125f);
        r->setwander (0.0f);
        r->setinitialdelayms (20.0f);
    }
    run (12000, in.size());
    EXPECT_EQ (aL, bL);
    EXPECT_EQ (aR, bR);
    const float* after[] = { reserved.linedelay[3].buffer, reserved.lineallpass[5].buffer, reserved.inputapR[0].buffer,
                             reserved.spincombL.buffer, reserved.wetdelayL.buffer };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (after[k], lines[k]) << "buffer " << k << " was replaced";
}

} // namespace
