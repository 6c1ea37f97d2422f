// The talk controller against peers on 127.0.0.1 only: a well-behaved echo, and
// a hostile peer owned by the test that writes exactly the bytes a case needs.
#include <gtest/gtest.h>

#include "support/LoopbackPeer.h"
#include "support/MessagePump.h"
#include "talk/AudioNetTalk.h"
#include "talk/TalkPacket.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> packetBytes (int rate, int payloadLength, std::int16_t firstSample = 1000)
{
    std::vector<std::uint8_t> p (8 + (size_t) std::max (payloadLength, 0));
    const std::uint16_t fields[] = { 0x3FF2, (std::uint16_t) rate, 2, (std::uint16_t) (std::int16_t) payloadLength };
    for (int i = 0; i < 4; ++i)
    {
        p[(size_t) (2 * i)] = (std::uint8_t) (fields[i] & 0xff);
        p[(size_t) (2 * i + 1)] = (std::uint8_t) (fields[i] >> 8);
    }
    if (payloadLength >= 2)
    {
        p[8] = (std::uint8_t) (firstSample & 0xff);
        p[9] = (std::uint8_t) ((std::uint16_t) firstSample >> 8);
    }
    return p;
}

struct RecordingOwner : AudioNetTalk::Owner
{
    bool isTalkModeOn() const override { return talkOn; }
    void playReceivedBlock (const float* const* channels, int numFrames, int sampleRate) override
    {
        blocks.push_back ({ numFrames, sampleRate, numFrames > 0 ? channels[0][0] : 0.0f });
    }
    void talkConnectionLost() override { ++lost; }

    struct Block
    {
        int frames, rate;
        float firstLeft;
    };
    bool talkOn = true;
    std::vector<Block> blocks;
    int lost = 0;
};

struct Connected
{
    Connected()
    {
        talk.owner = &owner;
        EXPECT_GT (peer.port, 0);
        EXPECT_EQ (talk.connect ("127.0.0.1"), 0);
        EXPECT_TRUE (peer.accept());
    }

    bool waitForBlocks (size_t n, int ms = 5000)
    {
        return testsupport::pumpMessagesUntil ([&]
                                               { return owner.blocks.size() >= n; },
                                               ms);
    }

    bool waitForLoss (int ms)
    {
        return testsupport::pumpMessagesUntil ([&]
                                               { return owner.lost > 0; },
                                               ms);
    }

    LoopbackPeer peer;
    RecordingOwner owner;
    AudioNetTalk talk { peer.port };
};
} // namespace

TEST (AudioNetTalkAcrossThreads, ConnectOutcomes)
{
    EXPECT_EQ (AudioNetTalk().getPeerPort(), 18726);

    LoopbackPeer unused; // a port that nobody accepts on once closed
    const int port = unused.port;
    ::close (unused.listenFd);
    unused.listenFd = -1;

    AudioNetTalk nobody (port);
    EXPECT_EQ (nobody.connect ("127.0.0.1"), -2);
    EXPECT_FALSE (nobody.isConnected());
    EXPECT_FALSE (nobody.hasClientThread());

    Connected c;
    EXPECT_TRUE (c.talk.isConnected());
    EXPECT_EQ (c.talk.connect ("127.0.0.1"), -1) << "a second connect keeps the first";
    EXPECT_TRUE (c.talk.isConnected());

    c.talk.disconnect();
    std::vector<float> block (1024, 0.25f);
    EXPECT_EQ (c.talk.sendAudio (block.data(), block.data(), 48000), 0) << "nothing sent after disconnect";
}

// socat as the peer, listening on 127.0.0.1 only and sending back every byte:
// every block sent returns whole and is handed on for playback.
TEST (AudioNetTalkAcrossThreads, SocatEchoPeerReturnsEveryBlock)
{
    int port = 0;
    {
        LoopbackPeer probe; // a port the system had free a moment ago
        port = probe.port;
    }
    ASSERT_GT (port, 0);

    juce::ChildProcess socat;
    ASSERT_TRUE (socat.start (juce::StringArray { "socat", "TCP-LISTEN:" + juce::String (port) + ",bind=127.0.0.1,reuseaddr", "EXEC:cat" }, 0));
    struct KillOnExit
    {
        juce::ChildProcess& process;
        ~KillOnExit() { process.kill(); }
    } stopSocat { socat };

    RecordingOwner owner;
    AudioNetTalk talk (port);
    talk.owner = &owner;
    int code = -2;
    for (int attempt = 0; attempt < 100 && code != 0; ++attempt)
    {
        code = talk.connect ("127.0.0.1");
        if (code != 0)
            juce::Thread::sleep (50); // socat is still starting
    }
    ASSERT_EQ (code, 0);

    constexpr int blocks = 20;
    std::vector<float> left (1024), right (1024);
    for (int k = 0; k < blocks; ++k)
    {
        std::fill (left.begin(), left.end(), 0.01f * (float) k);
        std::fill (right.begin(), right.end(), -0.01f * (float) k);
        ASSERT_EQ (talk.sendAudio (left.data(), right.data(), 48000), 1024) << "block " << k;
        juce::Thread::sleep (2);
    }

    ASSERT_TRUE (testsupport::pumpMessagesUntil ([&]
                                                 { return owner.blocks.size() >= (size_t) blocks; },
                                                 10000));
    ASSERT_EQ (owner.blocks.size(), (size_t) blocks);
    for (int k = 0; k < blocks; ++k)
    {
        EXPECT_EQ (owner.blocks[(size_t) k].frames, 1024);
        EXPECT_EQ (owner.blocks[(size_t) k].rate, 48000);
        EXPECT_FLOAT_EQ (owner.blocks[(size_t) k].firstLeft, talkpacket::decodeSample (talkpacket::encodeSample (0.01f * (float) k)));
    }

    talk.disconnect();
}

TEST (AudioNetTalkAcrossThreads, SentPacketsArriveWholeAndInOrder)
{
    Connected c;
    std::vector<float> left (1024), right (1024);

    for (int k = 0; k < 5; ++k)
    {
        std::fill (left.begin(), left.end(), 0.1f * (float) k);
        std::fill (right.begin(), right.end(), -0.1f * (float) k);
        EXPECT_EQ (c.talk.sendAudio (left.data(), right.data(), 44100), 1024);
    }

    const auto bytes = c.peer.receiveAll (300);
    ASSERT_EQ (bytes.size(), 5u * 4104u);
    for (int k = 0; k < 5; ++k)
    {
        const auto* p = bytes.data() + 4104 * k;
        const auto h = talkpacket::readHeader (p);
        EXPECT_EQ (h.magic, 0x3FF2);
        EXPECT_EQ (h.sampleRate, 44100);
        EXPECT_EQ (h.payloadBytes, 4096);
        EXPECT_EQ ((std::int16_t) (p[8] | (p[9] << 8)), talkpacket::encodeSample (0.1f * (float) k));
    }
}

// Well-formed packets in awkward shapes all arrive; lengths and rates that
// cannot be played are refused without losing the packets around them.
TEST (AudioNetTalkAcrossThreads, ReceivedPacketsOfEveryShape)
{
    Connected c;

    auto good = packetBytes (48000, 4096, 16383);
    c.peer.send (good, 1); // one byte per segment
    ASSERT_TRUE (c.waitForBlocks (1, 15000));
    EXPECT_EQ (c.owner.blocks[0].frames, 1024);
    EXPECT_EQ (c.owner.blocks[0].rate, 48000);
    EXPECT_FLOAT_EQ (c.owner.blocks[0].firstLeft, (float) (16383.0 / 32767.0));

    c.peer.send (packetBytes (48000, 0));
    c.peer.send (packetBytes (48000, 6));
    c.peer.send (packetBytes (0, 4096)); // rate 0: dropped
    c.peer.send (packetBytes (1, 4096)); // rate 1: dropped
    c.peer.send (packetBytes (96000 & 0xffff, 30000));
    ASSERT_TRUE (c.waitForBlocks (4));
    testsupport::pumpMessagesFor (100);

    ASSERT_EQ (c.owner.blocks.size(), 4u);
    EXPECT_EQ (c.owner.blocks[1].frames, 0);
    EXPECT_EQ (c.owner.blocks[2].frames, 1);
    EXPECT_EQ (c.owner.blocks[3].frames, 7500);
    EXPECT_EQ (c.owner.blocks[3].rate, 30464);
    EXPECT_EQ (c.talk.getDroppedPackets(), 2);
    EXPECT_EQ (c.owner.lost, 0);
    EXPECT_TRUE (c.talk.isConnected());
}

TEST (AudioNetTalkAcrossThreads, TalkModeOffDropsReceivedBlocks)
{
    Connected c;
    c.owner.talkOn = false;
    c.peer.send (packetBytes (48000, 4096));
    testsupport::pumpMessagesFor (300);
    EXPECT_TRUE (c.owner.blocks.empty());
}

TEST (AudioNetTalkAcrossThreads, UnreadableLengthsEndTheConnection)
{
    for (int length : { 30001, -1, -32768 })
    {
        Connected c;
        c.peer.send (packetBytes (48000, length));
        ASSERT_TRUE (c.waitForLoss (2000)) << "length " << length;
        EXPECT_FALSE (c.talk.hasClientThread());
        EXPECT_FALSE (c.talk.isConnected());
        EXPECT_TRUE (c.owner.blocks.empty());
    }
}

// A peer that goes quiet mid-packet, or goes away, is noticed after about five
// seconds without a byte.
TEST (AudioNetTalkAcrossThreads, SilentOrClosedPeerIsLost)
{
    for (bool closes : { false, true })
    {
        Connected c;
        auto half = packetBytes (48000, 4096);
        half.resize (2000);
        c.peer.send (half);
        if (closes)
            c.peer.closeConnection();

        const auto start = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (c.waitForLoss (15000)) << (closes ? "closed" : "stalled");
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        EXPECT_GE (elapsed, 4000u);
        EXPECT_LE (elapsed, 12000u) << "about 5 s, and never the 1000 sleeps' overrun on a busy machine";
        EXPECT_TRUE (c.owner.blocks.empty());
    }
}

// A peer that stops reading: the sender never waits for it and never leaves
// half a packet in the stream. A packet the socket took only part of is
// finished once the peer reads again, and the blocks meanwhile are dropped
// and counted; the peer reads nothing but whole packets, and the connection
// stays.
TEST (AudioNetTalkAcrossThreads, StalledReaderNeverDesynchronisesTheStream)
{
    Connected c;
    const int small = 4096;
    ::setsockopt (c.peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));

    std::vector<float> block (1024, 0.5f);
    int whole = 0, refused = 0;
    for (int i = 0; i < 4000 && c.talk.isConnected(); ++i)
        (c.talk.sendAudio (block.data(), block.data(), 48000) == 1024 ? whole : refused)++;
    EXPECT_GT (refused, 0) << "the peer's buffers never filled";
    EXPECT_GT (c.talk.getDroppedSends(), 0);

    const auto bytes = c.peer.receiveAll (500);
    EXPECT_EQ (bytes.size() % 4104, 0u) << "the stream ended inside a packet";
    const auto complete = (int) (bytes.size() / 4104);
    const int finishedLater = refused - c.talk.getDroppedSends();
    EXPECT_EQ (complete, whole + finishedLater);
    EXPECT_LE (finishedLater, 1) << "only one packet's rest is ever queued";
    for (int k = 0; k < complete; ++k)
        EXPECT_EQ (talkpacket::readHeader (bytes.data() + 4104 * (size_t) k).payloadBytes, 4096) << "packet " << k;
    EXPECT_TRUE (c.talk.isConnected());
}

TEST (AudioNetTalkAcrossThreads, PeerResetDuringSendsIsSurvived)
{
    Connected c;
    std::vector<float> block (1024, 0.5f);
    EXPECT_EQ (c.talk.sendAudio (block.data(), block.data(), 48000), 1024);
    c.peer.resetConnection();

    // Writing to a reset connection raises SIGPIPE unless the sender prevents it.
    for (int i = 0; i < 50; ++i)
        c.talk.sendAudio (block.data(), block.data(), 48000);

    EXPECT_TRUE (c.waitForLoss (9000));
}

// The lost-connection message of a connection the user ended must not end the
// one made right after it.
TEST (AudioNetTalkAcrossThreads, StaleLossMessageKeepsTheNewConnection)
{
    Connected c;
    c.talk.disconnect(); // its thread posts the loss on the way out
    ASSERT_EQ (c.talk.connect ("127.0.0.1"), 0);
    LoopbackPeer& peer = c.peer;
    peer.closeConnection();
    ASSERT_TRUE (peer.accept());

    testsupport::pumpMessagesFor (300);
    EXPECT_TRUE (c.talk.isConnected());
    EXPECT_TRUE (c.talk.hasClientThread());
    EXPECT_EQ (c.owner.lost, 0);

    c.peer.send (packetBytes (48000, 4096));
    EXPECT_TRUE (c.waitForBlocks (1));
}

TEST (AudioNetTalkAcrossThreads, OtherCommandIdsChangeNothing)
{
    Connected c;
    c.talk.handleCommandMessage (0x2F3F5F61);
    c.talk.handleCommandMessage (0);
    EXPECT_TRUE (c.talk.isConnected());
    EXPECT_EQ (c.owner.lost, 0);
}
