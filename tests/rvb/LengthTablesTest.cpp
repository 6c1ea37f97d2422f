// The delay-length tables scaled by the library's length rules must give the
// exact sample counts the late models are tuned for, at the tables' reference
// rate and at 48000 Hz.
#include "rvb/lengthtables.h"
#include "rvb/revbase.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A concrete revbase_f with an empty process, so that the base class's length scaling and rate
// settings can be used.
class LengthModel : public rvb::revbase_f
{
public:
    void process (const float*, const float*, float*, float*, std::int32_t) override {}
};

struct NrevLengths
{
    std::vector<std::int32_t> combL, combR, allpassL, allpassR, combBL, allpassBL;
};

template <size_t N>
std::vector<std::int32_t> left (LengthModel& m, const std::int32_t (&table)[N], float f)
{
    std::vector<std::int32_t> out;
    for (std::int32_t len : table)
        out.push_back (m.scaledprimelength (len, f));
    return out;
}

template <size_t N>
std::vector<std::int32_t> right (LengthModel& m, const std::int32_t (&table)[N], float f)
{
    // The right side adds the stereo spread, scaled like the lines, and runs the sum through the
    // prime rounding at f = 1; at 48000 Hz the spread is 24, so 2683 pairs with 2707, but 3499
    // pairs with 3527.
    const std::int32_t spread = m.scaledlength (rvb::nrevstereospread, f);
    std::vector<std::int32_t> out;
    for (std::int32_t len : table)
        out.push_back (m.scaledprimelength (spread + m.scaledlength (len, f), 1.0f));
    return out;
}

NrevLengths nrevlengths (float rate)
{
    LengthModel m;
    m.setsamplerate (rate);
    // The scale is the scaled rate over the tables' reference rate, e.g. 48000 / 25641 =
    // 1.8720019.
    const float f = m.getscaledsamplerate() / rvb::nrevreferencerate;
    return { left (m, rvb::nrevcomblengths, f), right (m, rvb::nrevcomblengths, f),
             left (m, rvb::nrevallpasslengths, f), right (m, rvb::nrevallpasslengths, f),
             left (m, rvb::nrevbcomblengths, f), left (m, rvb::nrevballpasslengths, f) };
}

using V = std::vector<std::int32_t>;

TEST (RvbLengthTables, NrevAtReferenceRate)
{
    // At the reference rate the scale is 1.
    const NrevLengths n = nrevlengths (25641.0f);
    EXPECT_EQ (n.combL, (V { 1433, 1601, 1867, 2053, 2251, 2399 }));
    EXPECT_EQ (n.combR, (V { 1447, 1619, 1889, 2069, 2267, 2417 }));
    EXPECT_EQ (n.allpassL, (V { 347, 113, 37, 59, 53, 43, 37, 29, 19 }));
    EXPECT_EQ (n.allpassR, (V { 367, 127, 53, 73, 67, 59, 53, 43, 37 }));
}

TEST (RvbLengthTables, NrevAt48000)
{
    LengthModel m;
    // A model without setsamplerate scales as 48000 Hz.
    EXPECT_FLOAT_EQ (m.getscaledsamplerate() / rvb::nrevreferencerate, 1.8720019f);
    EXPECT_EQ (m.scaledlength (rvb::nrevstereospread, 1.8720019f), 24);
    const NrevLengths n = nrevlengths (48000.0f);
    EXPECT_EQ (n.combL, (V { 2683, 2999, 3499, 3847, 4217, 4493 }));
    EXPECT_EQ (n.combR, (V { 2707, 3023, 3527, 3877, 4241, 4517 }));
    EXPECT_EQ (n.allpassL, (V { 653, 211, 71, 113, 101, 83, 71, 59, 37 }));
    EXPECT_EQ (n.combBL, (V { 2357, 2503, 2819, 2819, 2879, 3067, 3253, 3571, 3761, 3793, 3989, 4703 }));
    EXPECT_EQ (n.allpassBL, (V { 107, 163, 193 }));
}

TEST (RvbLengthTables, FdnLinesAt48000)
{
    LengthModel m;
    const float rate = m.getscaledsamplerate();
    V delays, allpasses;
    for (int k = 0; k < 8; ++k)
    {
        // The FDN tables are scaled by the rate itself; each delay is the line length minus its
        // all-pass, so the two together make up the line.
        delays.push_back (m.scaledprimelength (rvb::fdnrevlinelengths[k] - rvb::fdnrevallpasslengths[k], rate));
        allpasses.push_back (m.scaledprimelength (rvb::fdnrevallpasslengths[k], rate));
    }
    EXPECT_EQ (delays, (V { 6373, 8929, 4621, 11027, 7297, 7829, 5381, 9643 }));
    EXPECT_EQ (allpasses, (V { 977, 1181, 1523, 1319, 1103, 1409, 647, 919 }));
    // 0.001 at the 48000 Hz filter rate is 48 samples.
    EXPECT_EQ (m.scaledlength (0.001f, m.getfiltersamplerate()), 48); // modulation room
}

TEST (RvbLengthTables, DoublingSizeRoughlyDoublesPrimeLengths)
{
    LengthModel m;
    // A size factor of 2 makes the scaled rate 96000 Hz; each result must be prime and lie at most
    // 99 samples above the plain product.
    m.setsizefactor (2.0f);
    for (int k = 0; k < 8; ++k)
    {
        const std::int32_t n = m.scaledprimelength (rvb::fdnrevallpasslengths[k], m.getscaledsamplerate());
        EXPECT_TRUE (rvb::isprime (n));
        EXPECT_GE (n, static_cast<std::int32_t> (rvb::fdnrevallpasslengths[k] * 96000.0f));
        EXPECT_LT (n, static_cast<std::int32_t> (rvb::fdnrevallpasslengths[k] * 96000.0f) + 100);
    }
}

} // namespace
