// A room for end-to-end tests, as a JACK client: what arrives on its inputs
// (the program's output, as a loudspeaker would play it) leaves its outputs
// delayed and attenuated (as a microphone would hear it), mixed with a
// near-end talker of its own: a voiced buzz in words, with pauses.
//
//   zun_echo_path NAME DELAY_MS ECHO_GAIN NEAR_GAIN SECONDS
//
// It prints "ready" once its ports exist and exits after SECONDS. The talker's
// on/off pattern restarts at the first processed frame: 0.4 s on, 0.6 s off.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
jack_port_t* ins[2];
jack_port_t* outs[2];
std::vector<float> line[2];
size_t writeIndex = 0;
size_t delaySamples = 0;
float echoGain = 0.5f, nearGain = 0.1f;
std::uint64_t frame = 0;
jack_nframes_t rate = 48000;

double voicePhase = 0.0;

// Ten harmonics of a slowly gliding 150 Hz: steady enough to be heard as a
// voice, not as noise, by the canceller's noise suppression.
float voice (double t)
{
    voicePhase += (150.0 + 20.0 * std::sin (2.0 * M_PI * 0.8 * t)) / rate;
    voicePhase -= std::floor (voicePhase);
    float sum = 0.0f;
    for (int k = 1; k <= 10; ++k)
        sum += (float) (std::sin (2.0 * M_PI * k * voicePhase) / k);
    return 0.5f * sum;
}

int process (jack_nframes_t n, void*)
{
    const float* in[2] = { (const float*) jack_port_get_buffer (ins[0], n), (const float*) jack_port_get_buffer (ins[1], n) };
    float* out[2] = { (float*) jack_port_get_buffer (outs[0], n), (float*) jack_port_get_buffer (outs[1], n) };
    const size_t len = line[0].size();

    for (jack_nframes_t i = 0; i < n; ++i, ++frame)
    {
        const double t = (double) frame / rate;
        const bool talking = std::fmod (t, 1.0) < 0.4;
        const float talker = talking ? nearGain * voice (t) : 0.0f;
        const size_t readIndex = (writeIndex + len - delaySamples) % len;

        for (int c = 0; c < 2; ++c)
        {
            out[c][i] = echoGain * line[c][readIndex] + talker;
            line[c][writeIndex] = in[c][i];
        }
        writeIndex = (writeIndex + 1) % len;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: %s NAME DELAY_MS ECHO_GAIN NEAR_GAIN SECONDS\n", argv[0]);
        return 2;
    }

    jack_status_t status;
    jack_client_t* client = jack_client_open (argv[1], JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }

    rate = jack_get_sample_rate (client);
    delaySamples = (size_t) (std::atof (argv[2]) * rate / 1000.0);
    echoGain = (float) std::atof (argv[3]);
    nearGain = (float) std::atof (argv[4]);
    for (auto& l : line)
        l.assign (delaySamples + 1, 0.0f);

    const char* inNames[2] = { "in_1", "in_2" };
    const char* outNames[2] = { "out_1", "out_2" };
    for (int c = 0; c < 2; ++c)
    {
        ins[c] = jack_port_register (client, inNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        outs[c] = jack_port_register (client, outNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }

    jack_set_process_callback (client, process, nullptr);
    if (jack_activate (client) != 0)
        return 1;

    std::printf ("ready\n");
    std::fflush (stdout);
    std::this_thread::sleep_for (std::chrono::duration<double> (std::atof (argv[5])));
    jack_client_close (client);
    return 0;
}
