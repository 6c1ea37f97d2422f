// Loads one audio file whole, pass after pass, exactly as the program's file load does:
// AudioFileSource::decode (open, read, decode, fill the play buffer), install, and the
// processing step's first read (readNextBlock), then unload. Each pass starts from
// nothing, so the per-pass figure is what a user waits for between the chooser's result
// and the first block.
//
//   file_load_passes [--reused] [--times] FILE PASSES
//
// By default every pass gets fresh memory from the kernel, as a load does: the play
// buffer and the file copy are released to the kernel after each pass (they are page
// mappings), and glibc is told to hand its own large blocks back too instead of keeping
// them. With --reused every pass writes into memory an earlier pass already touched: the
// page-memory blocks are kept and handed out again (see LoadPassesPages.cpp), and glibc
// keeps what is freed. The difference between the two is the cost of first touches.
//
// Prints the frames per channel of one pass and a checksum of the last pass's buffer;
// with --times, one line per pass: its wall time and the loading thread's CPU time, in ms.
// The second leaves out what other threads did for the load (the page prefault thread) and
// the time other processes held the core, so on a busy machine it is the steadier figure
// for the path the user waits on.
#include <malloc.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

#include "pipeline/AudioFileSource.h"

void setPageReuse (bool reuse); // LoadPassesPages.cpp

namespace
{
double threadCpuMs()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e3 + (double) t.tv_nsec / 1e6;
}
} // namespace

namespace
{
// The program logs each load; here the lines go nowhere.
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

int main (int argc, char** argv)
{
    bool reused = false;
    bool times = false;
    int arg = 1;
    for (; arg < argc && std::strncmp (argv[arg], "--", 2) == 0; ++arg)
    {
        if (std::strcmp (argv[arg], "--reused") == 0)
            reused = true;
        else if (std::strcmp (argv[arg], "--times") == 0)
            times = true;
        else
            break;
    }
    if (argc - arg != 2)
    {
        std::fprintf (stderr, "usage: %s [--reused] [--times] FILE PASSES\n", argv[0]);
        return 2;
    }
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[arg]));
    const int passes = std::atoi (argv[arg + 1]);

    if (reused)
    {
        // Everything from the heap, and the heap never shrinks.
        mallopt (M_MMAP_MAX, 0);
        mallopt (M_TRIM_THRESHOLD, INT_MAX);
    }
    else
    {
        // Fixed thresholds: every large block is mapped for itself and unmapped when freed.
        mallopt (M_MMAP_THRESHOLD, 128 * 1024);
        mallopt (M_TRIM_THRESHOLD, 128 * 1024);
    }
    setPageReuse (reused);

    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    AudioFileSource source;
    source.formatManager.registerBasicFormats();

    int frames = 0;
    uint32_t checksum = 0;
    std::vector<float> left (AudioFileSource::blockFrames), right (AudioFileSource::blockFrames);
    float* block[2] = { left.data(), right.data() };
    std::string timeLines;
    for (int pass = 0; pass < passes; ++pass)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuMs();
        auto decoded = source.decode (file);
        if (decoded.rate <= 0.0)
        {
            std::fprintf (stderr, "%s was not loaded\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        source.install (std::move (decoded));
        if (! source.readNextBlock (block))
        {
            std::fprintf (stderr, "no first block\n");
            return 1;
        }
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        timeLines += std::to_string (ms) + " " + std::to_string (threadCpuMs() - cpuStart) + "\n";

        frames = source.getNumFrames();
        if (pass == passes - 1) // once per run, so the start-up subtraction takes it out
        {
            const auto* buffer = source.getBuffer();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                {
                    uint32_t bits;
                    const float v = buffer->getSample (ch, i);
                    std::memcpy (&bits, &v, sizeof bits);
                    checksum = checksum * 31u + bits;
                }
        }
        source.unload();
    }
    juce::Logger::setCurrentLogger (nullptr);
    std::printf ("%d %08x\n", frames, checksum);
    if (times)
        std::fputs (timeLines.c_str(), stdout);
    return 0;
}
