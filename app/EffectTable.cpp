#include "app/EffectTable.h"

#include "panels/AecParaWnd.h"
#include "panels/EarefParaWnd.h"
#include "panels/HallParaWnd.h"
#include "panels/PlateParaWnd.h"
#include "panels/RoomParaWnd.h"
#include "panels/EqParaWnd.h"
#include "panels/MessParaWnd.h"
#include "panels/MorphParaWnd.h"

namespace
{
// One row per effect, in the order of the stage lists; the row number is the
// stage type. An effect is added by appending its row here.
// clang-format off
const EffectEntry effectRows[] {
    // list text       button text      dialog title              told the rate  panel
    { "No Process",    nullptr,         nullptr,                  false, nullptr },
    { "Early Reverb",  "Early Reverb",  "EarlyReg Parameter",     true,  makeEffectPanel<EarefParaWnd> },
    { "Hall Reverb",   "Hall Reverb",   "Hall Parameters",        true,  makeEffectPanel<HallParaWnd> },
    { "Plate Reverb",  "Plate Reverb",  "Plate Parameters",       true,  makeEffectPanel<PlateParaWnd> },
    { "Room Reverb",   "Room Reverb",   "Room Parameters",        true,  makeEffectPanel<RoomParaWnd> },
    { "Mess Reverb",   "Mess Reverb",   "Mess Parameters",        true,  makeEffectPanel<MessParaWnd> },
    { "EQ",            "EQ",            "EQ Parameters",          true,  makeEffectPanel<EqParaWnd> },
    { "AEC",           "AEC",           "AEC Parameters",         true,  makeEffectPanel<AecParaWnd> },
    { "VoiceMorph",    "Voice Morph",   "Voice Morph Parameters", false, makeEffectPanel<MorphParaWnd> },
};
// clang-format on

constexpr std::size_t numRows = sizeof (effectRows) / sizeof (effectRows[0]);
static_assert (numRows >= numProcessTypes, "every named stage type has its row");
static_assert (numRows <= (std::size_t) maxProcessTypes, "the dispatcher has room for every row");
} // namespace

const EffectTable effectTable { effectRows, numRows };
const int numEffects = (int) numRows - 1;
