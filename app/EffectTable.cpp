#include "app/EffectTable.h"

#include "panels/AecParaWnd.h"
#include "panels/EarefParaWnd.h"
#include "panels/HallParaWnd.h"
#include "panels/PlateParaWnd.h"
#include "panels/RoomParaWnd.h"
#include "panels/EqParaWnd.h"
#include "panels/MessParaWnd.h"
#include "panels/MorphParaWnd.h"

const std::array<EffectEntry, numProcessTypes> effectTable { {
    // type          list text        button text      dialog title              rate   panel
    { noProcess, "No Process", nullptr, nullptr, false, nullptr },
    { earlyReverb, "Early Reverb", "Early Reverb", "EarlyReg Parameter", true, makeEffectPanel<EarefParaWnd> },
    { hallReverb, "Hall Reverb", "Hall Reverb", "Hall Parameters", true, makeEffectPanel<HallParaWnd> },
    { plateReverb, "Plate Reverb", "Plate Reverb", "Plate Parameters", true, makeEffectPanel<PlateParaWnd> },
    { roomReverb, "Room Reverb", "Room Reverb", "Room Parameters", true, makeEffectPanel<RoomParaWnd> },
    { messReverb, "Mess Reverb", "Mess Reverb", "Mess Parameters", true, makeEffectPanel<MessParaWnd> },
    { eq, "EQ", "EQ", "EQ Parameters", true, makeEffectPanel<EqParaWnd> },
    { aec, "AEC", "AEC", "AEC Parameters", true, makeEffectPanel<AecParaWnd> },
    { voiceMorph, "VoiceMorph", "Voice Morph", "Voice Morph Parameters", false, makeEffectPanel<MorphParaWnd> },
} };
