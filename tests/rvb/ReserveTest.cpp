// Lines with reserved room must behave exactly like lines sized afresh: the
// reservation only saves the allocation.
#include "rvb/delay.h"
#include "rvb/fdnrev2.h"
#include "rvb/progenitor2.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <vector>

namespace
{

// One channel of the shared test noise.
std::vector<float> noise (size_t n, unsigned seed) { return signals::noise (n, seed).l; }

// Copies length floats starting at buffer, so two records' stored samples can be compared as
// vectors. buffer must hold at least length floats.
std::vector<float> contents (const float* buffer, std::int32_t length)
{
    return std::vector<float> (buffer, buffer + length);
}

// Two records stepped alike, then both re-sized by setsize, one inside the
// room it reserved: from then on they must be the same record, and the
// reserved one must have kept its buffer.
template <typename Record>
void compareResize (std::int32_t from, std::int32_t to)
{
    // Both records get the same size, feedback (for all but the plain delay) and damping (comb
    // only), so their only difference is b's reservation.
    Record a, b;
    for (auto* r : { &a, &b })
    {
        r->setsize (from);
        if constexpr (! std::is_same_v<Record, rvb::delay_f>)
            r->setfeedback (0.6f);
        if constexpr (std::is_same_v<Record, rvb::comb_f>)
            r->setdamp (0.3f);
    }
    // 40 samples is more than every from and to used by the callers (at most 30), so b's later
    // resize stays inside its room.
    b.reserve (40);
    const float* before = b.buffer;
    // from·2 + 3 samples wrap the line at least twice before the resize, so index and contents are
    // far from their starting state.
    for (float x : noise (static_cast<size_t> (from) * 2 + 3, static_cast<unsigned> (from + to)))
        ASSERT_EQ (a.process (x), b.process (x));

    // a resizes by the ordinary path and b inside its room. After that, length, write index and
    // every stored sample must agree.
    a.setsize (to);
    b.setsize (to);
    EXPECT_EQ (b.buffer, before) << "no new buffer";
    ASSERT_EQ (a.length, b.length);
    ASSERT_EQ (a.index, b.index);
    ASSERT_EQ (contents (a.buffer, a.length), contents (b.buffer, b.length)) << from << " -> " << to;
    if constexpr (std::is_same_v<Record, rvb::comb_f>)
    {
        // A resized comb must restart its damping filter state at 0.
        EXPECT_EQ (b.filterstore, 0.0f);
    }
    for (float x : noise (static_cast<size_t> (to) * 2, 5))
        ASSERT_EQ (a.process (x), b.process (x));
}

TEST (RvbReserve, SingleBufferRecordsCarryTheirContentInPlace)
{
    // The cases grow, shrink, keep the same size, and jump between the smallest size, 1, and 30 in
    // both directions.
    const std::pair<int, int> resizes[] = { { 7, 12 }, { 12, 7 }, { 9, 9 }, { 1, 30 }, { 30, 1 }, { 9, 4 } };
    for (const auto& [from, to] : resizes)
    {
        SCOPED_TRACE (testing::Message() << from << " -> " << to);
        compareResize<rvb::delay_f> (from, to);
        compareResize<rvb::allpass_f> (from, to);
        compareResize<rvb::comb_f> (from, to);
    }
}

// The modulated, two- and three-buffer records start afresh on a re-size;
// inside their room they do so in their old buffers. The modulated line is
// reserved before it is first sized.
TEST (RvbReserve, MultiBufferRecordsStartAfreshInPlace)
{
    rvb::allpassm_f m1, m2;
    // The stored length is size plus excursion: setsize (20, 5) holds 25 samples, and 40 plus 5
    // makes 45, both inside m2's 60.
    m1.setsize (20, 5);
    m2.reserve (60);
    m2.setsize (20, 5);
    const float* mbefore = m2.buffer;
    for (auto* m : { &m1, &m2 })
        m->setfeedback (0.5f);
    for (float x : noise (50, 3))
        ASSERT_EQ (m1.process (x, 0.3f), m2.process (x, 0.3f));
    m1.setsize (40, 5);
    m2.setsize (40, 5);
    EXPECT_EQ (m2.buffer, mbefore);
    EXPECT_EQ (m1.length, m2.length);
    // After the resize both modulated lines must start from the same read index, not carry over
    // old positions.
    EXPECT_EQ (m1.readindex, m2.readindex);
    for (float x : noise (100, 4))
        ASSERT_EQ (m1.process (x, -0.6f), m2.process (x, -0.6f));
    m2.setsize (58, 5); // 63 samples: beyond the room, so a new buffer
    EXPECT_NE (m2.buffer, mbefore);
    // The new buffer is exactly the 58 + 5 = 63 samples needed, not the old room of 60.
    EXPECT_EQ (m2.capacity, 63);

    rvb::allpass3_f t1, t2;
    t1.setsize (30, 4, 11, 13);
    t2.setsize (30, 4, 11, 13);
    // Here the room is reserved after sizing. The later sizes fit it: 60 plus an excursion of 4
    // makes 64, which is at most 80, and 17 and 29 are at most 30.
    t2.reserve (80, 30, 30);
    const float* tbefore[] = { t2.buffer1, t2.buffer2, t2.buffer3 };
    for (auto* t : { &t1, &t2 })
    {
        t->setfeedback1 (0.3f);
        t->setfeedback2 (0.4f);
        t->setfeedback3 (0.5f);
    }
    for (float x : noise (100, 6))
        ASSERT_EQ (t1.process (x, 0.2f), t2.process (x, 0.2f));
    t1.setsize (60, 4, 17, 29);
    t2.setsize (60, 4, 17, 29);
    const float* tafter[] = { t2.buffer1, t2.buffer2, t2.buffer3 };
    // All three buffers must be the same pointers as before the resize.
    EXPECT_TRUE (std::equal (std::begin (tbefore), std::end (tbefore), std::begin (tafter)));
    for (float x : noise (200, 7))
        ASSERT_EQ (t1.process (x, -0.9f), t2.process (x, -0.9f));

    rvb::allpass2_f n1, n2;
    n1.setsize (20, 9);
    n2.setsize (20, 9);
    // 33 ≤ 40 and 19 ≤ 20, so both buffers of the two-stage all-pass stay in place.
    n2.reserve (40, 20);
    const float* nbefore[] = { n2.buffer1, n2.buffer2 };
    for (auto* n : { &n1, &n2 })
    {
        n->setfeedback1 (0.3f);
        n->setfeedback2 (-0.4f);
    }
    for (float x : noise (30, 9))
        ASSERT_EQ (n1.process (x), n2.process (x));
    n1.setsize (33, 19);
    n2.setsize (33, 19);
    EXPECT_EQ (n2.buffer1, nbefore[0]);
    EXPECT_EQ (n2.buffer2, nbefore[1]);
    for (float x : noise (200, 8))
        ASSERT_EQ (n1.process (x), n2.process (x));
}

// Reserving room does not size a record: until setsize it passes its input
// as an unsized one does.
TEST (RvbReserve, ReservedButUnsizedRecordsPassTheirInput)
{
    rvb::delay_f d;
    rvb::allpass_f a;
    rvb::allpassm_f m;
    rvb::allpass2_f two;
    rvb::allpass3_f three;
    d.reserve (16);
    a.reserve (16);
    m.reserve (16);
    two.reserve (16, 16);
    three.reserve (16, 16, 16);
    // Each kind of record, reserved but unsized, must return its input unchanged for every sample.
    for (float x : { 1.0f, -0.5f, 0.25f })
    {
        EXPECT_EQ (d.process (x), x);
        EXPECT_EQ (a.process (x), x);
        EXPECT_EQ (m.process (x, 0.4f), x);
        EXPECT_EQ (two.process (x), x);
        EXPECT_EQ (three.process (x, 0.4f), x);
    }
}

// An emptied delay passes its input and keeps its buffer for the next length.
TEST (RvbReserve, EmptiedDelayKeepsItsBuffer)
{
    rvb::delay_f d;
    d.setsize (8);
    // The room of 32 is reserved after sizing to 8, and eight samples of noise fill the line
    // before it is emptied.
    d.reserve (32);
    for (float x : noise (8, 2))
        d.process (x);
    const float* before = d.buffer;
    d.empty();
    EXPECT_EQ (d.getsize(), 0);
    EXPECT_EQ (d.process (0.75f), 0.75f);
    d.setsize (20);
    EXPECT_EQ (d.buffer, before);
    // Sizing to 20 reuses the buffer, and all 20 samples read back as zero: nothing from before
    // empty() remains.
    EXPECT_EQ (contents (d.buffer, 20), std::vector<float> (20, 0.0f));
}

TEST (RvbReserve, ReservedHallModelSoundsTheSameAndKeepsItsBuffers)
{
    const auto in = noise (20000, 3);
    rvb::fdnrev2_f plain, reserved;
    // All maxima are set before the rate, so the reserved model can claim its room when it first
    // sizes its lines.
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
    // Five buffers from different kinds of line are recorded after the first settings, to check
    // later that none was replaced.
    const float* lines[] = { reserved.linedelay[3].buffer, reserved.lineallpass[5].buffer, reserved.inputapR[0].buffer,
                             reserved.spincombL.buffer, reserved.wetdelayL.buffer };
    std::vector<float> aL (in.size()), aR (in.size()), bL (in.size()), bR (in.size());
    const auto run = [&] (size_t from, size_t to)
    {
        // Both channels get the same mono input. Each model writes its output into its own vectors
        // at the same offset.
        plain.process (in.data() + from, in.data() + from, aL.data() + from, aR.data() + from, static_cast<int> (to - from));
        reserved.process (in.data() + from, in.data() + from, bL.data() + from, bR.data() + from, static_cast<int> (to - from));
    };
    // The second phase moves to the reserved maxima for size, wander and initial delay. The third
    // phase drops well below them.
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
    // The whole 20000-sample output of the reserved model must equal the plain one's exactly.
    EXPECT_EQ (aL, bL);
    EXPECT_EQ (aR, bR);
    const float* after[] = { reserved.linedelay[3].buffer, reserved.lineallpass[5].buffer, reserved.inputapR[0].buffer,
                             reserved.spincombL.buffer, reserved.wetdelayL.buffer };
    for (size_t k = 0; k < std::size (lines); ++k)
        EXPECT_EQ (after[k], lines[k]) << "buffer " << k << " was replaced";
}

// The room's model, reserved for its largest size and initial delay, sounds
// exactly like one that re-allocates on every size and initial-delay change,
// an initial delay of 0 included.
TEST (RvbReserve, ReservedRoomModelSoundsTheSameAndKeepsItsBuffers)
{
    rvb::progenitor2_f plain, reserved;
    reserved.setmaxsizefactor (3.2f);
    reserved.setmaxinitialdelayms (100.0f);
    for (auto* m : { &plain, &reserved })
    {
        m->setdry (0.5f);
        m->setsamplerate (44100.0f);
    }
    // Even the reserved loop line must have room for at least the plain model's size-1 length.
    EXPECT_GE (reserved.loopdelayL.capacity, plain.loopdelayL.length);

    struct Change
    {
        float size, predelayms;
    };
    // The changes cover the largest reserved size and delay, shrinking, a fractional millisecond,
    // and an initial delay of 0.
    const Change changes[] = { { 2.5f, 4.0f }, { 0.8f, 0.1f }, { 3.2f, 100.0f }, { 1.2f, 0.0f }, { 2.0f, 37.0f } };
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
        // Both models must derive the same delay and lengths before their outputs are compared.
        ASSERT_EQ (plain.getinitialdelay(), reserved.getinitialdelay());
        ASSERT_EQ (plain.allpass3R.length1, reserved.allpass3R.length1);
        ASSERT_EQ (plain.inputapL[3].length, reserved.inputapL[3].length);
        // Each model is muted by nothing between changes, so state carries over. Resetting the
        // shared random sequence keeps both runs drawing alike.
        rvb::rand15reset();
        plain.process (in.data(), in.data(), aL.data(), aR.data(), static_cast<int> (in.size()));
        rvb::rand15reset();
        reserved.process (in.data(), in.data(), bL.data(), bR.data(), static_cast<int> (in.size()));
        ASSERT_EQ (aL, bL) << "size " << c.size;
        ASSERT_EQ (aR, bR) << "size " << c.size;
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

// An initial delay of 0 or more inside the reserved room empties the dry lines
// that a negative one sized, rather than releasing them on the processing
// thread: the next negative delay finds their storage and starts from silence.
TEST (RvbReserve, ReservedRoomModelKeepsItsDryLines)
{
    rvb::progenitor2_f m;
    m.setmaxinitialdelayms (100.0f);
    m.setsamplerate (48000.0f);
    // A negative initial delay of 30 samples sizes the dry lines to 30. They are then filled with
    // noise.
    m.setinitialdelay (-30);
    ASSERT_EQ (m.drydelayL.getsize(), 30);
    for (float x : noise (30, 4))
    {
        m.drydelayL.process (x);
        m.drydelayR.process (x);
    }
    const float* dry[] = { m.drydelayL.buffer, m.drydelayR.buffer };
    const float* wet = m.wetdelayL.buffer;

    for (std::int32_t samples : { 20, 0 })
    {
        // Both a positive delay and a delay of 0 must move the delay to the wet side. The wet line
        // keeps its buffer, and the dry lines are emptied but keep their storage.
        m.setinitialdelay (samples);
        ASSERT_EQ (m.getinitialdelay(), samples);
        EXPECT_EQ (m.wetdelayL.buffer, wet) << samples << ": the wet lines left their room";
        EXPECT_EQ (m.drydelayL.getsize(), 0) << samples;
        EXPECT_EQ (m.drydelayL.buffer, dry[0]) << samples << ": released, to be allocated again";
        EXPECT_EQ (m.drydelayR.buffer, dry[1]) << samples << ": released, to be allocated again";
        EXPECT_EQ (m.drydelayL.process (0.5f), 0.5f) << "an empty line passes its input";
    }

    // Going negative again must reuse the kept dry storage.
    m.setinitialdelay (-25);
    EXPECT_EQ (m.drydelayL.buffer, dry[0]);
    EXPECT_EQ (m.drydelayR.buffer, dry[1]);
    for (int k = 0; k < 25; ++k)
        ASSERT_EQ (m.drydelayR.process (0.25f), 0.0f) << k;
    EXPECT_EQ (m.drydelayR.process (0.0f), 0.25f);
}

} // namespace
