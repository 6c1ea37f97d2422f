// Polyphase synthesis shared by all layers, and the conversion to 16-bit samples.
//
// The standard's synthesis computes, per slot, V = N x S (64 values from the 32 sub-band
// samples) and sums 16 windowed taps of the last 16 V vectors. V is a folded 32-point
// DCT-II X of the slot: V[0..15] = X[16..31], V[16] = 0, V[17..31] = -X[31..17],
// V[32..47] = -X[16..1], V[48..63] = -X[0..15]. So each slot only keeps X, arranged as
// H = X[16..31], X[15..0], and out[j] and out[32 - j] share their two inputs.
#include <cmath>
#include <cstring>

#include "mp3/Mp3Internal.h"

namespace
{

constexpr int historySlots = 15;
constexpr int slotFloats = 64; // 32 per channel

float windowD(int i)
{
    // D[512 - i] = -D[i] for the upper half (callers never ask for a multiple of 64 there).
    return i <= 256 ? static_cast<float>(mp3SynthWindowD[i]) : -static_cast<float>(mp3SynthWindowD[512 - i]);
}

// 32-point DCT of every slot column of one channel: out[s * slotFloats + r].
void slotDct(const float* subbands, int slots, float* out)
{
    for (int r = 0; r < 32; ++r)
    {
        float acc[18] = {};
        const float* row = mp3SynthDct[r];
        for (int k = 0; k < 32; ++k)
        {
            const float c = row[k];
            const float* in = subbands + k * 18;
            for (int s = 0; s < 18; ++s)
                acc[s] += c * in[s];
        }
        for (int s = 0; s < slots; ++s)
            out[s * slotFloats + r] = acc[s];
    }
}

inline int16_t roundPcm(float x)
{
    // Clamp, then round to nearest with ties to even: adding and removing 1.5 x 2^23
    // leaves the nearest integer for |x| < 2^22 in the default rounding mode.
    if (x > 32767.0f)
        x = 32767.0f;
    if (x < -32768.0f)
        x = -32768.0f;
    const float magic = 12582912.0f;
    const float shifted = x + magic; // never folded away: no -ffast-math here
    return static_cast<int16_t>(static_cast<int>(shifted - magic));
}

} // namespace

int16_t mp3ScalePcm(float x)
{
    if (x >= 32766.5f)
        return 32767;
    if (x <= -32767.5f)
        return -32768;
    int t = static_cast<int>(x + 0.5f);
    if (t < 0)
        --t;
    return static_cast<int16_t>(t);
}

void mp3SynthesizeGranule(float* history, const float* granule, int slots, int channels, int16_t* pcm, float* work)
{
    std::memcpy(work, history, historySlots * slotFloats * sizeof(float));
    for (int ch = 0; ch < channels; ++ch)
        slotDct(granule + ch * 576, slots, work + historySlots * slotFloats + ch * 32);

    float d48[8];
    for (int t = 0; t < 8; ++t)
        d48[t] = windowD(64 * t + 48);

    for (int s = 0; s < slots; ++s)
    {
        const int n = historySlots + s;
        for (int ch = 0; ch < channels; ++ch)
        {
            float lo[16] = {}; // out[j], j = 0..15
            float hi[16] = {}; // out[32 - j], j = 1..15; [0] collects out[16]
            for (int t = 0; t < 8; ++t)
            {
                const float* a = work + (n - 2 * t) * slotFloats + ch * 32;     // P = a[0..15]
                const float* b = work + (n - 2 * t - 1) * slotFloats + ch * 32; // Q[j] = b[15 + j]
                const float* w0 = mp3SynthWin[t][0];
                const float* w1 = mp3SynthWin[t][1];
                const float* w2 = mp3SynthWin[t][2];
                const float* w3 = mp3SynthWin[t][3];
                lo[0] += a[0] * w0[0] - b[0] * w1[0];
                hi[0] -= b[31] * d48[t];
                for (int j = 1; j < 16; ++j)
                {
                    const float p = a[j];
                    const float q = b[15 + j];
                    lo[j] += p * w0[j] - q * w1[j];
                    hi[j] -= p * w2[j] + q * w3[j];
                }
            }
            int16_t* out = pcm + s * 32 * channels + ch;
            out[0] = mp3ScalePcm(lo[0]);
            out[16 * channels] = mp3ScalePcm(hi[0]);
            for (int j = 1; j < 16; ++j)
            {
                out[j * channels] = roundPcm(lo[j]);
                out[(32 - j) * channels] = roundPcm(hi[j]);
            }
        }
    }

    // Keep the last 15 slots; a single channel keeps only its own positions.
    const float* tail = work + slots * slotFloats;
    if (channels == 2)
    {
        std::memcpy(history, tail, historySlots * slotFloats * sizeof(float));
    }
    else
    {
        for (int s = 0; s < historySlots; ++s)
            std::memcpy(history + s * slotFloats, tail + s * slotFloats, 32 * sizeof(float));
    }
}
