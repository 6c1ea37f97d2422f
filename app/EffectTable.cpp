#include "app/EffectTable.h"

#include "panels/EarefParaWnd.h"
#include "panels/RoomParaWnd.h"

const std::array<EffectEntry, numProcessTypes> effectTable { {
    // type          list text        button text      dialog title              rate   panel
    { noProcess, "No Process", nullptr, nullptr, false, nullptr },
    { earlyReverb, "Early Reverb", "Early Reverb", "EarlyReg Parameter", true, makeEffectPanel<EarefParaWnd> },
    { hallReverb, "Hall Reverb", "Hall Reverb", "Hall Parameters", true, nullptr },
    { plateReverb, "Plate Reverb", "Plate Reverb", "Plate Parameters", true, nullptr },
    { roomReverb, "Room Reverb", "Room Reverb", "Room Parameters", true, makeEffectPanel<RoomParaWnd> },
    { messReverb, "Mess Reverb", "Mess Reverb", "Mess Parameters", true, nullptr },
    { eq, "EQ", "EQ", "EQ Parameters", true, nullptr },
    { aec, "AEC", "AEC", "AEC Parameters", true, nullptr },
    { voiceMorph, "VoiceMorph", "Voice Morph", "Voice Morph Parameters", false, nullptr },
} };
