// Tag trimming: ID3v2 at the start, ID3v1 / "TAG+" / APE at the end.

#include <gtest/gtest.h>

#include "mp3/FileTestUtil.h"

using namespace filetest;

namespace
{

// Splits v into four 7-bit groups, most significant first, each with its high bit clear; 100 gives
// {0,0,0,100} and 300 gives {0,0,2,44}.
Bytes syncsafe (uint32_t v)
{
    return { uint8_t ((v >> 21) & 0x7F), uint8_t ((v >> 14) & 0x7F), uint8_t ((v >> 7) & 0x7F), uint8_t (v & 0x7F) };
}

// An ID3v2 tag with one text frame and zero padding. Version 4 with footer adds "3DI".
// The text frame carries a stray sync pattern so that a scanner that does not skip the
// tag would find a "frame" inside it.
Bytes id3v2 (int version, size_t paddingBytes, bool footer)
{
    // The frame is 21 bytes: 4 of ID, 4 of size, 2 of flags and an 11-byte body (encoding byte,
    // "zun" and 7 bytes starting with the sync pattern), which the size field of 11 must match.
    Bytes frame = concat ({ text ("TIT2"), be32 (11), { 0, 0 }, { 3 }, text ("zun"), { 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0 } });
    Bytes body = concat ({ frame, filled (paddingBytes, 0) });
    const uint8_t flags = footer ? 0x10 : 0x00;
    // The 10-byte header's size counts only the body, never the header or footer; id3v2(3, 300,
    // false) is 10 + 21 + 300 = 331 bytes.
    Bytes tag = concat ({ text ("ID3"), { uint8_t (version), 0, flags }, syncsafe (uint32_t (body.size())), body });
    // The footer repeats the header with "3DI" as magic and adds 10 more bytes, so id3v2(4, 0,
    // true) is 10 + 21 + 10 = 41.
    if (footer)
        tag = concat ({ tag, text ("3DI"), { uint8_t (version), 0, flags }, syncsafe (uint32_t (body.size())) });
    return tag;
}

Bytes id3v1()
{
    // 3 + 7 + 23 + 9 + 21 + 64 + 1 = 128: tag, 30-byte title, 30-byte artist, 64 bytes of spaces
    // for the fields after them, and a final genre byte.
    Bytes t = concat ({ text ("TAG"), text ("A title"), filled (30 - 7, 0), text ("An artist"), filled (30 - 9, 0), filled (30 + 4 + 30, ' '), { 12 } });
    EXPECT_EQ (t.size(), 128u);
    return t;
}

Bytes id3v1Plus()
{
    // 4 + 180 + 1 + 30 + 6 + 6 = 227 bytes, all filler after the "TAG+" magic.
    Bytes t = concat ({ text ("TAG+"), filled (60 * 3 + 1 + 30 + 6 + 6, 'x') });
    EXPECT_EQ (t.size(), 227u);
    return t;
}

// One APE item ("Title" = "zun"), repeated.
Bytes apeItems (int count)
{
    Bytes items;
    for (int i = 0; i < count; ++i)
        items = concat ({ items, le32 (3), le32 (0), text ("Title"), { 0 }, text ("zun") });
    return items;
}

// An APE tag: optional header, items, footer. version 2000 (APEv2) or 1000 (APEv1).
// sizeOverride replaces the footer's tag size; flagHeader the "has a header" bit.
Bytes ape (int itemCount, bool withHeader, uint32_t version = 2000, int64_t sizeOverride = -1, int flagHeader = -1)
{
    const Bytes items = apeItems (itemCount);
    // The default size counts the items and the 32-byte footer but not a header; 3 items give 51 +
    // 32 = 83.
    const uint32_t tagSize = sizeOverride >= 0 ? uint32_t (sizeOverride) : uint32_t (items.size() + 32);
    const bool hasHeaderBit = flagHeader >= 0 ? flagHeader != 0 : withHeader;
    auto block = [&] (bool isHeader)
    {
        // Bit 31 claims the tag has a header and bit 29 marks the block as that header; flagHeader
        // can set bit 31 without a header being written.
        uint32_t flags = hasHeaderBit ? 0x80000000u : 0u;
        if (isHeader)
            flags |= 0x20000000u;
        // Every block is 32 bytes: 8 of magic, four 4-byte fields and 8 zero bytes.
        return concat ({ text ("APETAGEX"), le32 (version), le32 (tagSize), le32 (uint32_t (itemCount)), le32 (flags),
                         filled (8, 0) });
    };
    return withHeader ? concat ({ block (true), items, block (false) }) : concat ({ items, block (false) });
}

// ---- mp3Id3v2Size -------------------------------------------------------------------

struct Id3Case
{
    const char* name;
    Bytes data;
    size_t expected;
};

inline void PrintTo (const Id3Case& c, std::ostream* os) { *os << c.name; }

class Id3v2SizeTest : public ::testing::TestWithParam<Id3Case>
{
};

TEST_P (Id3v2SizeTest, Size)
{
    const Id3Case& c = GetParam();
    EXPECT_EQ (mp3Id3v2Size (c.data.data(), c.data.size()), c.expected);
}

// Takes b by value and returns the changed copy; index 8 is the third size byte, so 0x80 there
// breaks the sync-safe rule.
Bytes withByte (Bytes b, size_t at, uint8_t v)
{
    b[at] = v;
    return b;
}

// A valid size adds the 10-byte header and, with flag 0x10, a 10-byte footer (10 + 20 + 10 = 40);
// a size byte with its high bit set, an unknown flag bit, fewer than 10 bytes or other magic all
// give 0.
INSTANTIATE_TEST_SUITE_P (
    Cases, Id3v2SizeTest,
    ::testing::Values (
        Id3Case { "plain", concat ({ text ("ID3"), { 3, 0, 0 }, syncsafe (100), filled (100, 0) }), 110 },
        Id3Case { "largest_size", concat ({ text ("ID3"), { 4, 0, 0 }, { 0x7F, 0x7F, 0x7F, 0x7F } }), 10 + 0x0FFFFFFF },
        Id3Case { "footer", concat ({ text ("ID3"), { 4, 0, 0x10 }, syncsafe (20) }), 40 },
        Id3Case { "size_byte_high_bit", concat ({ text ("ID3"), { 3, 0, 0 }, { 0, 0, 0x80, 0 } }), 0 },
        Id3Case { "unknown_flag_bits", concat ({ text ("ID3"), { 3, 0, 0x01 }, syncsafe (5) }), 0 },
        Id3Case { "too_short", concat ({ text ("ID3"), { 3, 0, 0 }, { 0, 0, 0 } }), 0 },
        Id3Case { "no_magic", concat ({ text ("ID2"), { 3, 0, 0 }, syncsafe (5) }), 0 },
        Id3Case { "real_tag", id3v2 (3, 300, false), 10 + 21 + 300 }),
    [] (const auto& tp)
    { return std::string (tp.param.name); });

// ---- mp3SkipTags on plain bytes -----------------------------------------------------

struct SkipCase
{
    const char* name;
    Bytes head; // before the payload
    Bytes tail; // after the payload
    size_t expectedStart;
    size_t expectedSize;
};

inline void PrintTo (const SkipCase& c, std::ostream* os) { *os << c.name; }

// None of the tag magics starts with 0x55, so the payload can never be taken for a tag.
const Bytes payload = filled (1000, 0x55);

class SkipTagsTest : public ::testing::TestWithParam<SkipCase>
{
};

// The start is checked as the pointer's advance over leading tags and the size as what is left
// after trailing ones go too.
TEST_P (SkipTagsTest, TrimsExactly)
{
    const SkipCase& c = GetParam();
    const Bytes all = concat ({ c.head, payload, c.tail });
    const uint8_t* data = all.data();
    size_t size = all.size();
    mp3SkipTags (&data, &size);
    EXPECT_EQ (size_t (data - all.data()), c.expectedStart);
    EXPECT_EQ (size, c.expectedSize);
}

const size_t p = 1000;

// Trailing tags are taken only where they end the data: one extra byte after the ID3v1 keeps all
// 1129 bytes, and a "TAG+" not followed by "TAG" keeps its 227 + 128 = 355 bytes; a bad APE size
// drops only the 32-byte footer, leaving the 17-byte item; the leading tag in "everything" is 10 +
// 21 + 64 + 10 = 105.
INSTANTIATE_TEST_SUITE_P (
    Cases, SkipTagsTest,
    ::testing::Values (
        SkipCase { "none", {}, {}, 0, p },
        SkipCase { "id3v23_padding", id3v2 (3, 300, false), {}, 331, p },
        SkipCase { "id3v24_footer", id3v2 (4, 0, true), {}, 41, p },
        SkipCase { "id3v2_not_syncsafe", withByte (id3v2 (3, 10, false), 8, 0x80), {}, 0, 41 + p },
        SkipCase { "id3v1", {}, id3v1(), 0, p },
        SkipCase { "id3v1_misplaced", {}, concat ({ id3v1(), { 0 } }), 0, p + 129 },
        SkipCase { "tag_plus", {}, concat ({ id3v1Plus(), id3v1() }), 0, p },
        SkipCase { "tag_plus_without_tag", {}, concat ({ id3v1Plus(), filled (128, 0) }), 0, p + 355 },
        SkipCase { "ape_header_footer", {}, ape (3, true), 0, p },
        SkipCase { "ape_footer_only", {}, ape (3, false), 0, p },
        SkipCase { "apev1_footer_only", {}, ape (2, false, 1000), 0, p },
        SkipCase { "ape_then_id3v1", {}, concat ({ ape (2, true), id3v1() }), 0, p },
        // A tag size beyond the data: only the footer goes.
        SkipCase { "ape_size_too_large", {}, ape (1, false, 2000, 5000), 0, p + 17 },
        // A tag size below the footer's own length is nonsense: only the footer goes.
        SkipCase { "ape_size_too_small", {}, ape (1, false, 2000, 8), 0, p + 17 },
        // The flags claim a header that is not there: keep the bytes in front of the items.
        SkipCase { "ape_header_flag_without_header", {}, ape (1, false, 2000, -1, 1), 0, p },
        SkipCase { "everything", id3v2 (4, 64, true), concat ({ ape (2, false), id3v1Plus(), id3v1() }), 105, p }),
    [] (const auto& tp)
    { return std::string (tp.param.name); });

TEST (SkipTags, TagsOnlyLeaveNothing)
{
    const Bytes all = concat ({ id3v2 (3, 100, false), id3v1() });
    const uint8_t* data = all.data();
    size_t size = all.size();
    mp3SkipTags (&data, &size);
    EXPECT_EQ (size, 0u);
}

// The declared 5000-byte body runs past the 100 bytes present, so the skip stops at the end of the
// data rather than beyond it.
TEST (SkipTags, Id3v2LongerThanDataTakesAll)
{
    const Bytes all = concat ({ text ("ID3"), { 3, 0, 0 }, syncsafe (5000), filled (100, 0) });
    const uint8_t* data = all.data();
    size_t size = all.size();
    mp3SkipTags (&data, &size);
    EXPECT_EQ (size, 0u);
    EXPECT_EQ (data, all.data() + all.size());
}

// ---- Tags change nothing in the decoded audio ---------------------------------------

struct TaggedCase
{
    const char* name;
    Bytes head;
    Bytes tail;
};

inline void PrintTo (const TaggedCase& c, std::ostream* os) { *os << c.name; }

// Combine crosses 3 fixtures with 9 tag layouts for 27 cases.
class TaggedDecodeTest : public ::testing::TestWithParam<std::tuple<const char*, TaggedCase>>
{
};

TEST_P (TaggedDecodeTest, BitIdenticalToUntagged)
{
    const Bytes base = readFixture (std::get<0> (GetParam()));
    ASSERT_FALSE (base.empty());
    const TaggedCase& c = std::get<1> (GetParam());

    const Decoded plain = decode (base);
    ASSERT_EQ (plain.status, mp3StatusOk);
    ASSERT_FALSE (plain.samples.empty());

    // The garbage prefix holds 0xFF bytes that resemble a sync word, so it must be passed over as
    // well as real tags.
    const Decoded tagged = decode (concat ({ c.head, base, c.tail }));
    EXPECT_EQ (tagged.status, mp3StatusOk);
    EXPECT_EQ (tagged.info.hz, plain.info.hz);
    EXPECT_EQ (tagged.info.channels, plain.info.channels);
    EXPECT_EQ (tagged.info.layer, plain.info.layer);
    EXPECT_EQ (tagged.info.avgBitrateKbps, plain.info.avgBitrateKbps);
    EXPECT_EQ (tagged.samples, plain.samples);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TaggedDecodeTest,
    ::testing::Combine (::testing::Values ("file_l3_44100.mp3", "file_l2_48000.mp2", "file_l3_notag_44100.mp3"),
                        ::testing::Values (TaggedCase { "id3v23_padding", id3v2 (3, 700, false), {} },
                                           TaggedCase { "id3v24_footer", id3v2 (4, 50, true), {} },
                                           TaggedCase { "id3v1", {}, id3v1() },
                                           TaggedCase { "tag_plus", {}, concat ({ id3v1Plus(), id3v1() }) },
                                           TaggedCase { "ape_header_footer", {}, ape (4, true) },
                                           TaggedCase { "ape_footer_only", {}, ape (4, false) },
                                           TaggedCase { "apev1_footer_only", {}, ape (4, false, 1000) },
                                           TaggedCase { "garbage_prefix", { 0x12, 0xFF, 0x00, 0xFF, 0xE0 }, {} },
                                           TaggedCase { "all_at_once", id3v2 (3, 20, false),
                                                        concat ({ ape (2, true), id3v1Plus(), id3v1() }) })),
    [] (const auto& tp)
    {
        // The name joins the fixture's stem and the case name, such as file_l3_44100_id3v1.
        std::string file = std::get<0> (tp.param);
        file = file.substr (0, file.find ('.'));
        return file + "_" + std::get<1> (tp.param).name;
    });

TEST (TaggedDecode, OnlyTagsDecodeToNothing)
{
    // Tags with no frames still give mp3StatusOk, only with no samples.
    const Decoded d = decode (concat ({ id3v2 (3, 100, false), id3v1() }));
    EXPECT_EQ (d.status, mp3StatusOk);
    EXPECT_TRUE (d.samples.empty());
    EXPECT_EQ (d.info.sampleCount, 0u);
}

} // namespace
