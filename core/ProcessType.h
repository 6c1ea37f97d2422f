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
