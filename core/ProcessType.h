#pragma once

#include <limits>
#include <type_traits>

/** The stage types of the four-slot chain; the value is a stage list's
    selected item index (its item id minus one). Any other value (0, -1) means
    no stage. The underlying type is fixed: without it only the values up to
    the highest name's bits are the enum's, and the effect table's rows past
    the names (see maxProcessTypes) would be out of range. */
enum ProcessType : int
{
    noProcess = 0,
    earlyReverb,
    hallReverb,
    plateReverb,
    roomReverb,
    messReverb,
    eq,
    aec,
    voiceMorph,
    numProcessTypes
};

/** Room for the effect table's rows in the stage dispatcher: an effect added
    after these has a type of its own (its row number) without a name here. */
constexpr int maxProcessTypes = 32;
static_assert (maxProcessTypes - 1 <= std::numeric_limits<std::underlying_type_t<ProcessType>>::max(),
               "every row of the dispatcher is a value of ProcessType");
