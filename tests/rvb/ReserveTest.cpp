#include "rvb/progenitor2.h"
#include "rvb/reserve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

namespace
{

std::vector<float> noise (size_t n, unsigned seed)
{
    std::vector<float> v (n);
    unsigned x = seed;
    for (auto& s : v)
    {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float> ((x >> 8) & 0xffff) / 32768.0f - 1.0f;
    }
    return v;
}

std::vector<float> contents (const float* buffer, std::int32_t length)
{
    return std::vector<float> (buffer, buffer + length);
}

// Two records stepped alike, then one re-sized by setsize and the other within
// its reserved room: from then on they must be the same record.
template <typename Record, typename Step>
void compareResize (std::int32_t from, std::int32_t to, std::int32_t room, Step step)
{
    Record a, b;
    a.setsize (from);
    b.setsize (from);
    if constexpr (std::is_same_v<Record, rvb::allpass_f>)
    {
        a.setfeedback (0.7f);
        b.setfeedback (0.7f);
    }
    if constexpr (std::is_same_v<Record, rvb::comb_f>)
    {
        for (auto* c : { &a, &b })
        {
            c->setfeedback (0.6f);
            c->setdamp (0.3f);
        }
    }
    rvb::reserve (b, room);
    const auto in = noise (static_cast<size_t> (from) * 2 + 3, static_cast<unsigned> (from + to));
    for (float x : in)
        ASSERT_EQ (step (a, x), step (b, x));

    a.setsize (to);
    ASSERT_TRUE (rvb::resizewithin (b, to, room));
    ASSERT_EQ (a.length, b.length);
    ASSERT_EQ (a.index, b.index);
    ASSERT_EQ (contents (a.buffer, a.length), contents (b.buffer, b.length)) << from << " -> " << to;
    for (float x : noise (static_cast<size_t> (to) * 2, 5))
        ASSERT_EQ (step (a, x), step (b, x));
}

TEST (RvbReserve, SingleBufferRecordsCarryTheirContentAsSetsizeDoes)
{
    const std::pair<int, int> resizes[] = { { 7, 12 }, { 12, 7 }, { 9, 9 }, { 1, 30 }, { 30, 1 } };
    for (const auto& [from, to] : resizes)
    {
        compareResize<rvb::delay_f> (from, to, 40, [] (rvb::delay_f& d, float x)
                                     { return d.process (x); });
        compareResize<rvb::allpass_f> (from, to, 40, [] (rvb::allpass_f& a, float x)
                                       { return a.process (x); });
        compareResize<rvb::comb_f> (from, to, 40, [] (rvb::comb_f& c, float x)
                                    { return c.process (x); });
    }
}

TEST (RvbReserve, MultiBufferRecordsStartAfreshAsSetsizeDoes)
{
    rvb::allpassm_f m1, m2;
    m1.setsize (20, 5);
    m2.setsize (20, 5);
    rvb::reserve (m2, 60);
    for (auto* m : { &m1, &m2 })
        m->setfeedback (0.5f);
    for (float x : noise (50, 3))
        ASSERT_EQ (m1.process (x, 0.3f), m2.process (x, 0.3f));
    m1.setsize (40, 5);
    ASSERT_TRUE (rvb::resizewithin (m2, 40, 5, 60));
    EXPECT_EQ (m1.length, m2.length);
    EXPECT_EQ (m1.readindex, m2.readindex);
    for (float x : noise (100, 4))
        ASSERT_EQ (m1.process (x, -0.6f), m2.process (x, -0.6f));
    EXPECT_FALSE (rvb::resizewithin (m2, 58, 5, 60)); // 63 samples needed

    rvb::allpass3_f t1, t2;
    t1.setsize (30, 4, 11, 13);
    t2.setsize (30, 4, 11, 13);
    rvb::reserve (t2, 80, 30, 30);
    for (auto* t : { &t1, &t2 })
    {
        t->setfeedback1 (0.3f);
        t->setfeedback2 (0.4f);
        t->setfeedback3 (0.5f);
    }
    for (float x : noise (100, 6))
        ASSERT_EQ (t1.process (x, 0.2f), t2.process (x, 0.2f));
    t1.setsize (60, 4, 17, 29);
    ASSERT_TRUE (rvb::resizewithin (t2, 60, 4, 17, 29, 80, 30, 30));
    for (float x : noise (200, 7))
        ASSERT_EQ (t1.process (x, -0.9f), t2.process (x, -0.9f));

    rvb::allpass2_f n1, n2;
    n1.setsize (20, 9);
    n2.setsize (20, 9);
    rvb::reserve (n2, 40, 20);
    n1.setsize (33, 19);
    ASSERT_TRUE (rvb::resizewithin (n2, 33, 19, 40, 20));
    for (auto* n : { &n1, &n2 })
    {
        n->setfeedback1 (0.3f);
        n->setfeedback2 (-0.4f);
    }
    for (float x : noise (200, 8))
        ASSERT_EQ (n1.process (x), n2.process (x));
}

// A model that reserved room for the largest size sounds exactly like one
// that re-allocates on every size and initial-delay change.
TEST (RvbReserve, ReservedModelSoundsLikeTheAllocatingOne)
{
    rvb::progenitor2_f plain, reserved;
    reserved.setmaxsizefactor (3.2f);
    reserved.setmaxinitialdelayms (100.0f);
    for (auto* m : { &plain, &reserved })
    {
        m->setdry (0.5f);
        m->setsamplerate (44100.0f);
    }
    EXPECT_GE (reserved.loopdelayL.length, plain.loopdelayL.length);

    struct Change
    {
        float size, predelayms;
    };
    const Change changes[] = { { 2.5f, 4.0f }, { 0.8f, 0.1f }, { 3.2f, 100.0f }, { 1.2f, 0.0f }, { 2.0f, 37.0f } };
    // The reserved model keeps its buffers through every change below.
    const float* buffers[] = { reserved.loopdelayL.buffer, reserved.allpass2R.buffer2, reserved.allpass3L.buffer1,
                               reserved.allpassmR2.buffer, reserved.inputapL[0].buffer, reserved.diffuserR[3].buffer,
                               reserved.spincombL.buffer, reserved.wetdelayL.buffer };
    const auto in = noise (4000, 11);
    std::vector<float> aL (in.size()), aR (in.size()), bL (in.size()), bR (in.size());
    for (const Change& c : changes)
    {
        for (auto* m : { &plain, &reserved })
        {
            m->setsizefactor (c.size);
            m->setinitialdelayms (c.predelayms);
        }
        ASSERT_EQ (plain.getinitialdelay(), reserved.getinitialdelay());
        ASSERT_EQ (plain.allpass3R.length1, reserved.allpass3R.length1);
        ASSERT_EQ (plain.inputapL[3].length, reserved.inputapL[3].length);
        rvb::rand15reset();
        plain.process (in.data(), in.data(), aL.data(), aR.data(), static_cast<int> (in.size()));
        rvb::rand15reset();
        reserved.process (in.data(), in.data(), bL.data(), bR.data(), static_cast<int> (in.size()));
        for (size_t k = 0; k < in.size(); ++k)
        {
            ASSERT_EQ (aL[k], bL[k]) << "size " << c.size << " frame " << k;
            ASSERT_EQ (aR[k], bR[k]) << "size " << c.size << " frame " << k;
        }
    }

    const float* after[] = { reserved.loopdelayL.buffer, reserved.allpass2R.buffer2, reserved.allpass3L.buffer1,
                             reserved.allpassmR2.buffer, reserved.inputapL[0].buffer, reserved.diffuserR[3].buffer,
                             reserved.spincombL.buffer, reserved.wetdelayL.buffer };
    for (size_t k = 0; k < std::size (buffers); ++k)
        EXPECT_EQ (buffers[k], after[k]) << "record " << k;

    // Beyond the reserved size the model still works, by allocating.
    reserved.setsizefactor (4.0f);
    plain.setsizefactor (4.0f);
    EXPECT_EQ (plain.loopdelayR.length, reserved.loopdelayR.length);
}

} // namespace
