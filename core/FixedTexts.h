#pragma once

/** The program's fixed output: log and trace texts that other programs, the
    end-to-end tests and the people who read these logs match exactly.

    They are part of what the program does, spelling included ("Caputre",
    "kolvet", the runs of '!' and '-'): do not correct, reword or re-space
    them. A text that is built up from pieces keeps its pieces here, in the
    order they are printed. */
namespace fixedtext
{
// The processing step's log lines.
constexpr const char* rewindMusicFile = "------rewind music file!!!";
constexpr const char* captureReadError = "ReadAudioData error in capture!!!-------";

// The output device opening: "Play - curSampleRate = <hz>, curBufSize = <frames>".
constexpr const char* playRatePrefix = "Play - curSampleRate = ";
// The capture device opening: "Caputre - curSampleRate = <hz>, curBufSize = <frames>".
constexpr const char* captureRatePrefix = "Caputre - curSampleRate = ";
constexpr const char* bufferSizeInfix = ", curBufSize = ";

// A talk-mode rate change of the output device: the text, then the rate.
constexpr const char* playerRateChanged = "Change Player sample rate success! to : ";
constexpr const char* playerRateFailed = "Change Player sample rate failed! to : ";

// A stage list's choice: "combobox = <list>,value = <index>".
constexpr const char* stageListPrefix = "combobox = ";
constexpr const char* stageListValueInfix = ",value = ";

// A loaded file: "\nsampleRate = <hz> chnum = <channels> numSamples = <frames>\n".
constexpr const char* fileRatePrefix = "\nsampleRate = ";
constexpr const char* fileChannelsInfix = " chnum = ";
constexpr const char* fileFramesInfix = " numSamples = ";
constexpr const char* fileInfoEnd = "\n";

// The capture device choice.
constexpr const char* inputDeviceNotFound = "Device not found: ";
constexpr const char* inputDeviceSwitchError = "Error switching device: ";
constexpr const char* inputDeviceSwitched = "Switched to input device: ";

// The echo canceller's rate push: "ChangeSampleRate = <hz>".
constexpr const char* aecRateChanged = "ChangeSampleRate = ";

// At shutdown: "Processing thread: <n> steps, worst step <x> ms".
constexpr const char* stepStatsPrefix = "Processing thread: ";
constexpr const char* stepStatsStepsInfix = " steps, worst step ";
constexpr const char* stepStatsEnd = " ms";

// The "Room Reverb" stage's trace line, one per block (a printf format).
constexpr const char* roomTraceFormat = "kolvet DSP run : para - dryLevel=%f, earlyLevel=%f, early_send=%f, lateLevel=%f\n";
} // namespace fixedtext
