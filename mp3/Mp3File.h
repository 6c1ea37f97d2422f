#pragma once
// MPEG audio container level: whole files and whole buffers.
//
// This is the part of the decoder that sees a file rather than a frame: it reads the file,
// trims metadata tags at both ends (ID3v2, ID3v1, "TAG+", APE), finds the first confirmed
// frame, honours the encoder's "Xing"/"Info" tag (frame count, encoder delay and padding,
// so gapless files come out at their original length) and runs the frame decoder over the
// rest into one growing block of interleaved 16-bit samples.

#include <cstddef>
#include <cstdint>

#include "mp3/Mp3Decoder.h"

// Status of the loader operations. Negative values are failures.
enum Mp3Status : int
{
    mp3StatusOk = 0,
    // Missing decoder, data, result record or path; a result or view that still holds
    // samples or data; a size equal to SIZE_MAX; or a buffer (or file) of
    // mp3MaxInputBytes or more, which the int-based scanner cannot address.
    mp3StatusBadArgument = -1,
    // The sample block could not be allocated or grown, or the decoded length would pass
    // mp3MaxFramesPerChannel. Samples decoded so far stay in the result.
    mp3StatusOutOfMemory = -2,
    // The file could not be opened or read, or is not a regular non-empty file.
    mp3StatusFileError = -3,
    // Sampling rate, layer or channel count changed part-way; the samples decoded before
    // the change are in the result.
    mp3StatusFormatChanged = -5,
};

// The scanner and the frame decoder count bytes in int, so a buffer must be shorter than this.
constexpr uint64_t mp3MaxInputBytes = uint64_t (1) << 31;
// Audio buffers downstream index frames with int; a result never holds more frames per
// channel than this.
constexpr size_t mp3MaxFramesPerChannel = 0x7FFFFFFF;

// A read-only view of a whole file: the file's bytes in memory. Release with mp3UnmapFile.
struct Mp3MappedFile
{
    const uint8_t* data = nullptr; // null when nothing is held
    uint64_t size = 0; // bytes; 0 when nothing is held
};

// The result of decoding a whole buffer. All fields are zero until decoding starts.
//
// Ownership: a result (and an Mp3MappedFile) must be empty when it is handed to the
// decoder. One that still holds samples (data) is refused with mp3StatusBadArgument and
// left as it is, so samples are never leaked by an overwrite nor freed behind the caller's
// back. To reuse one, free its samples (mp3UnmapFile for a view) and reset it to {}.
struct Mp3FileInfo
{
    // Interleaved samples (L, R, L, ... for stereo), one block from malloc; the caller frees
    // it with free(). Null when nothing was decoded.
    int16_t* samples = nullptr;
    size_t sampleCount = 0; // 16-bit values in samples (frames x channels)
    int channels = 0; // 1 or 2, from the first frame
    int hz = 0; // sampling rate of the first frame
    int layer = 0; // 1, 2 or 3, from the first frame
    int avgBitrateKbps = 0; // mean bit rate of the frames that produced samples; 0 if none
};

// Reads the file at path and decodes it whole into info (see mp3DecodeBuffer). The path is
// UTF-8 text: POSIX file names are byte strings, and UTF-8 is what the program's string
// class hands out for them, so no conversion is needed (or possible without a locale).
// Only regular files are read; a FIFO, device or directory gives mp3StatusFileError without
// blocking. decoder needs no preparation; info must be empty (see Mp3FileInfo).
Mp3Status mp3DecodeFile (Mp3Decoder* decoder, const char* path, Mp3FileInfo* info);

// Reads the whole regular file open on fd into memory. The file is read rather than
// mapped: a mapping of a file that another process truncates faults (SIGBUS) on access,
// while a copy stays valid. Always closes fd. Returns mp3StatusOk, or mp3StatusFileError
// with map = {null, 0} (also for an empty or non-regular file, or when the copy cannot be
// allocated). A null map, or one that still holds data, gives mp3StatusBadArgument.
Mp3Status mp3MapFile (int fd, Mp3MappedFile* map);

// Releases what mp3MapFile holds and sets map to {null, 0}. Safe on an empty view.
void mp3UnmapFile (Mp3MappedFile* map);

// Decodes the MPEG audio stream in data[0..size) into info, which must be empty (see
// Mp3FileInfo). The decoder is marked unsynchronised first, so its earlier state does not
// leak in. Returns mp3StatusOk (also
// when no frame was found: info.samples is then null), or a failure status; on
// mp3StatusOutOfMemory and mp3StatusFormatChanged info may still hold samples that the
// caller must free. On success info.sampleCount / info.channels <= mp3MaxFramesPerChannel.
Mp3Status mp3DecodeBuffer (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3FileInfo* info);

// Takes the samples of a whole-buffer decode frame by frame, for a caller that keeps them
// in a layout of its own instead of one block of interleaved 16-bit values (the program's
// file load writes them straight into its play buffer). The values are exactly those that
// mp3DecodeBuffer would store, in the same order.
struct Mp3SampleSink
{
    // Called once, after the first frame is found and before any write, with the channel
    // count of the first frame (1 or 2) and an estimate of the values (frames x channels)
    // the stream holds; the stream may hold more or fewer. False stops decoding with
    // mp3StatusOutOfMemory.
    virtual bool begin (int channels, size_t estimatedValues) = 0;
    // The next count values (interleaved; count is a whole number of frames), valid only
    // during the call. False stops decoding with mp3StatusOutOfMemory.
    virtual bool write (const int16_t* values, size_t count) = 0;

protected:
    ~Mp3SampleSink() = default;
};

// mp3DecodeBuffer into a sink: the same statuses and the same fields in info, whose samples
// stay null. info.sampleCount is the length of the result: values written past it are the
// encoder's padding, cut off once the end is reached, and are not part of it.
Mp3Status mp3DecodeBufferToSink (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3SampleSink* sink,
                                 Mp3FileInfo* info);

// mp3DecodeFile into a sink (see mp3DecodeBufferToSink).
Mp3Status mp3DecodeFileToSink (Mp3Decoder* decoder, const char* path, Mp3SampleSink* sink, Mp3FileInfo* info);

// Trims a leading ID3v2 tag and trailing ID3v1 ("TAG", with an optional "TAG+" block
// before it) and APE tags, moving *data and shrinking *size.
void mp3SkipTags (const uint8_t** data, size_t* size);

// Byte length of an ID3v2 tag at the start of data (footer included), 0 when there is none.
size_t mp3Id3v2Size (const uint8_t* data, size_t size);

// Reads a "Xing"/"Info" tag from the layer III frame at frame[0..frameBytes); anything else
// is no tag frame. Returns 1 when the tag carries a frame count (*frames; *delay and
// *padding from the encoder extension, in samples per channel, 0 without one; *padding may
// be negative, which means none), -1 for a tag without a frame count, 0 when the frame is
// no tag frame (or the tag does not fit in the frame). In a frame with a CRC the tag is
// looked for right after the side information and also 2 bytes earlier, where LAME puts
// it. Never reads outside the frame.
int mp3ReadVbrTag (const uint8_t* frame, int frameBytes, uint32_t* frames, int* delay, int* padding);

// True when the valid header at data is followed by further headers compatible with it (up to
// ten of them) within available bytes; a lone header is never enough. freeFormatBytes is
// the frame length used for free-format headers.
bool mp3FramesMatch (const uint8_t* data, int available, int freeFormatBytes);

namespace mp3detail
{
// mp3DecodeBuffer with a smaller length limit than mp3MaxFramesPerChannel, so that the
// limit itself can be tested without gigabytes of data.
Mp3Status decodeBufferLimited (Mp3Decoder* decoder, const uint8_t* data, size_t size, Mp3FileInfo* info,
                               size_t maxFramesPerChannel);
} // namespace mp3detail
