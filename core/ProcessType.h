#pragma once

/** The stage types of the four-slot chain; the value is a stage list's
    selected item index (its item id minus one). Any other value (0, -1) means
    no stage. */
enum ProcessType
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
