#pragma once

/** The processing block that every stage, source and sink agrees on. */
constexpr int processBlockSize = 1024; // stereo frames per processing step
constexpr int blockBufferSamples = 1056; // floats allocated per channel array; the tail is spare
