// Cost of the voice morph per 1024-frame stereo block, as a multiple of real
// time at 48 kHz (x_realtime). The morph has no rate of its own; 48 kHz is the
// rate its output is played at. Each block includes both 16-bit conversions.
#include "effects/VoiceMorphEngine.h"
#include "EngineBench.h"

namespace
{
constexpr double kRate = 48000.0;

void BM_MorphBlock (benchmark::State& state, bool simple, float pitchShift, float robot, float echo)
{
    VoiceMorphEngine engine;
    engine.setParameter (morphSimpleMode, simple ? 1.0f : 0.0f);
    engine.setParameter (morphPitchShift, pitchShift);
    engine.setParameter (morphRobotLevel, robot);
    engine.setParameter (morphEchoLevel, echo);
    EngineBench::timeSteadyBlocks (state, engine, kRate, 4); // past the vocoder's silent start
}
} // namespace

BENCHMARK_CAPTURE (BM_MorphBlock, simple_up12, true, 12.0f, 0.0f, 0.0f);
BENCHMARK_CAPTURE (BM_MorphBlock, simple_down5_robot_echo, true, -5.0f, 1.0f, 0.5f);
BENCHMARK_CAPTURE (BM_MorphBlock, export_up12, false, 12.0f, 0.0f, 0.0f);
BENCHMARK_CAPTURE (BM_MorphBlock, export_down12_robot_echo, false, -12.0f, 1.0f, 0.5f);
BENCHMARK_CAPTURE (BM_MorphBlock, defaults_copy, true, 0.0f, 0.0f, 0.0f);
