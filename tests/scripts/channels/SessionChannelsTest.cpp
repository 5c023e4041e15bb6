/*
 * Records tokens on session channels and reads them back, checking the bytes, the values and the
 * error messages. A recording channel takes writes until token_end puts its stream away in chunks,
 * and session_init then opens the stream by id for reading. The plain rec_ calls and token_put go
 * to the channels marked for broadcast, while the _direct calls and token_put_inner name their
 * channel. Numbers are big-endian in a stream and native in memory. The messages are shared state,
 * so the tests clear them before counting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"

namespace {

using TokenStream = ScriptLibraryFile;

// Takes the next 8 bytes off the channel as a header and checks the reader's answer: 0 for a
// header, 1 at the end of the stream, -1 for a header it refuses. A wrong answer is only noted, so
// the header returned then need not hold a token.
token_header Header(session_channel* r, short expect = 0) {
    token_header h{};
    EXPECT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader), expect);
    return h;
}

// The 30 expected bytes are three tokens of 8, 10 and 12 bytes. A parameter change keeps the
// parameter number in the flags word, so parameter 12 set to -2 becomes token 6, flags 12, length
// 10 and the data FF FE.
TEST_F(TokenStream, HeadersAreBigEndianAndOnlyBroadcastChannelsReceiveThem) {
    session_channel* a = Recording();
    session_channel* quiet = Recording(false);
    session_channel* closed = Recording();
    // The channel keeps its broadcast mark, so it stays empty because of the missing write flag
    // alone.
    closed->flags &= UInt16(~kChannelMayWrite);
    rec_token(35);
    rec_short_parameter_change(12, -2);
    rec_long_parameter_change(7, 0x00018000);
    const std::vector<UInt8> expected = {0,  35,   0,    0, 0, 0, 0, 8, 0, 6, 0,  12, 0, 0,    0,
                                         10, 0xFF, 0xFE, 0, 5, 0, 7, 0, 0, 0, 12, 0,  1, 0x80, 0};
    EXPECT_EQ(written_bytes(a), expected);
    EXPECT_TRUE(written_bytes(quiet).empty());
    EXPECT_TRUE(written_bytes(closed).empty());

    const bool previous = temp_suspend_broadcasting();
    // Suspending returns the state before the call, which is already suspended here. Handing that
    // back to the inner resume keeps broadcasting off until the outer resume restores the first
    // state.
    const bool nested = temp_suspend_broadcasting();
    rec_token(154);
    temp_resume_broadcasting(nested);
    EXPECT_TRUE(broadcasting_suspended);
    temp_resume_broadcasting(previous);
    EXPECT_EQ(written_bytes(a).size(), expected.size());
    rec_token_direct(quiet, 154);  // direct writes ignore the suspension and the mark
    EXPECT_EQ(written_bytes(quiet), (std::vector<UInt8>{0, 154, 0, 0, 0, 0, 0, 8}));
}

// Elements are swapped to big-endian on their way out. The caller's variables are checked
// afterwards because a swap in place would turn 258 (0x0102) into 513 (0x0201).
TEST_F(TokenStream, CallersValuesStayNative) {
    session_channel* a = Recording();
    token_header h{35, 1, 8};
    SInt32 longs[2] = {1, -1};
    short shorts[2] = {258, -3};
    token_put(reinterpret_cast<const char*>(&h), 8, kElementHeader);
    token_put(reinterpret_cast<const char*>(longs), 8, kElementLongs);
    token_put(reinterpret_cast<const char*>(shorts), 4, kElementShorts);
    EXPECT_EQ(h.token, 35);
    EXPECT_EQ(h.length, 8);
    EXPECT_EQ(longs[0], 1);
    EXPECT_EQ(shorts[0], 258);
    EXPECT_EQ(written_bytes(a).size(), 20u);
}

TEST_F(TokenStream, StringsArePaddedToEven) {
    session_channel* a = Recording();
    // The 0x77 just past the characters tells a pad that was written from a zero that was there
    // before.
    unsigned char even[256] = {4, 'a', 'b', 'c', 'd', 0x77};
    unsigned char odd[256] = {3, 'x', 'y', 'z'};
    // The length counts the header, the length byte, the characters and any pad: 8 + 1 + 4 + 1 =
    // 14 for abcd, and 8 + 1 + 3 = 12 for xyz, which is even already.
    rec_pascal_string(13, even);
    EXPECT_EQ(even[5], 0);  // the pad goes into the caller's buffer
    rec_pascal_string(13, odd);
    // A C string is stored with its terminating zero, so abc has four data bytes and no pad, while
    // ab has three and gets one.
    rec_c_string(14, "abc");
    rec_c_string(14, "ab");
    const std::vector<UInt8> expected = {0, 13, 0, 0, 0, 0, 0, 14, 4,   'a', 'b', 'c', 'd', 0,  //
                                         0, 13, 0, 0, 0, 0, 0, 12, 3,   'x', 'y', 'z',          //
                                         0, 14, 0, 0, 0, 0, 0, 12, 'a', 'b', 'c', 0,            //
                                         0, 14, 0, 0, 0, 0, 0, 12, 'a', 'b', 0,   0};
    EXPECT_EQ(written_bytes(a), expected);
    token_end(a);
    session_free(a);

    session_channel* r = session_init(0, 0, 1, nullptr);
    ASSERT_NE(r, nullptr);
    unsigned char s[256];
    Header(r);
    ASSERT_EQ(session_get_pstring2(r, s), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "abcd");
    EXPECT_EQ(get_session_offset(r), 14);  // length, four characters and the pad
    token_header h = Header(r);
    ASSERT_EQ(session_get_pstring(r, &h, s), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "xyz");
    EXPECT_EQ(Header(r).token, 14);
    session_term(r);
    session_free(r);
}

TEST_F(TokenStream, RecordingIsStoredAndReadBackAcrossChunks) {
    session_channel* a = Recording();
    // A bare token is 8 bytes, so kChannelChunkSize / 8 of them fill the first chunk exactly and
    // the last three make the 24 bytes of the second.
    const int tokens = kChannelChunkSize / 8 + 3;  // straddles into a continuation chunk
    for (int i = 0; i < tokens; ++i) rec_token(short(1 + i % 300));
    token_end(a);
    session_free(a);
    Reopen();
    EXPECT_EQ(highest_stream_chunk_id(GetSessionRsrcid(), 'RECS'), 0);
    EXPECT_EQ(highest_stream_chunk_id(GetSessionRsrcid(), 'RECC'), 1);
    Handle second = load_stream_chunk(GetSessionRsrcid(), 'RECC', 1, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetHandleSize(second), 24);
    DisposeHandle(second);

    session_channel* r = session_init(0, 0, 1, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->flags & kChannelOldHeaders);
    long at_second_chunk = 0;
    for (int i = 0; i < tokens; ++i) {
        // The offset is taken before the header is read, while the reader still stands at the end
        // of the first chunk.
        if (i == kChannelChunkSize / 8) at_second_chunk = get_session_offset(r);
        const token_header h = Header(r);
        ASSERT_EQ(h.token, 1 + i % 300) << i;
        ASSERT_EQ(h.length, 8);
    }
    Header(r, 1);
    // The end of the first chunk names the start of the next one.
    EXPECT_EQ(at_second_chunk, 1L << 16);
    // An offset holds the chunk's number in its high 16 bits and the byte within that chunk in the
    // low 16. Offset 8 is therefore the second token of the first chunk, and 7 << 16 is refused
    // because the stream has no such chunk.
    ASSERT_TRUE(session_address(r, at_second_chunk));
    EXPECT_EQ(Header(r).token, 1 + (kChannelChunkSize / 8) % 300);
    ASSERT_TRUE(session_address(r, 8));
    EXPECT_EQ(Header(r).token, 2);
    EXPECT_FALSE(session_address(r, 7L << 16));
    session_term(r);
    session_free(r);

    // The next recording takes the next free id.
    session_channel* b = Recording();
    rec_token(3);
    token_end(b);
    // The continuation chunk holds id 1, so the two chunk types share one run of ids. The id is
    // read after token_end and before session_free gives up the channel.
    EXPECT_EQ(b->first_id, 2);
    session_free(b);
}

TEST_F(TokenStream, AnEmptyRecordingLeavesNoChunk) {
    session_channel* a = Recording();
    token_end(a);
    session_free(a);
    EXPECT_TRUE(emptyqueue(&session_channels));
    EXPECT_EQ(session_init(0, 0, 1, nullptr), nullptr);
    // With no chunk of the type, the highest id is given as -32768, the lowest short, which cannot
    // be confused with the real id 0.
    EXPECT_EQ(highest_stream_chunk_id(GetSessionRsrcid(), 'RECS'), -32768);
}

TEST_F(TokenStream, BadHeadersStopTheReader) {
    struct Case {
        std::vector<UInt8> bytes;
        const char* message;
    };
    const Case cases[] = {
        {{0, 35, 0, 0, 0, 0, 0, 7}, "session_get_bytes: bad token length"},  // odd
        {{0, 35, 0, 0, 1, 0, 0, 0}, "session_get_bytes: bad token length"},  // 16 MB
        {{0, 35, 0, 0, 0, 0, 0, 4}, "session_get_bytes: bad token length"},  // inside its header
        {{0, 35, 0, 0, 0, 0, 0, 0}, "session_get_bytes: bad token length"},
    };
    short id = 0;
    for (const Case& c : cases) {
        gScriptMessages.clear();
        StoreChunk('RECS', id, c.bytes);
        // The id moves on with each case, so each stored chunk is opened under a number of its
        // own.
        session_channel* r = session_init(0, id++, 1, nullptr);
        ASSERT_NE(r, nullptr);
        Header(r, -1);
        EXPECT_EQ(gScriptMessages, (std::vector<std::string>{c.message}));
        session_term(r);
        session_free(r);
    }
    // Token 348, in a channel that reads the new form whatever the first bytes.
    gScriptMessages.clear();
    // session_init would take these first bytes for an old stream, as the next test shows for 1,
    // 0x5C, and would not reach the token type check. The channel is therefore filled in by hand
    // without kChannelOldHeaders.
    session_channel r{};
    r.flags = kChannelLastChunk;
    r.buffer = NewHandle(8);
    const UInt8 bad[] = {1, 92, 0, 0, 0, 0, 0, 8};
    std::memcpy(*r.buffer, bad, 8);
    r.cursor = *r.buffer;
    r.readable = 8;
    Header(&r, -1);
    EXPECT_EQ(gScriptMessages, (std::vector<std::string>{"session_get_bytes: bad token type"}));
    // The channel is on the stack, so it is ended but not passed to session_free.
    session_term(&r);
}

// An old header is a token byte, a flags byte and a 16-bit length; the present one is a 16-bit
// token, 16-bit flags and a 32-bit length. A stream counts as old when its first bytes make no
// valid present header: 35, 1 would be token 8961, and 1, 0, 0, 4, 1, 2, 0, 8 would be token 256
// with a length of over 16 million.
TEST_F(TokenStream, OldStreamsAreKnownByTheirFirstBytes) {
    struct Case {
        std::vector<UInt8> bytes;
        bool old;
    };
    const Case cases[] = {
        {{1, 7, 0, 0, 0, 0, 0, 30}, false},    // a script now: its version token 263
        {{0, 132, 0, 0, 0, 0, 0, 10}, false},  // a brush look now
        {{0, 35, 0, 0, 0, 0, 0, 8}, false},
        {{35, 1, 0, 6, 'a', 'b'}, true},
        {{1, 7, 0, 0, 0, 0, 0, 31}, true},  // 263 with an odd length is no header of ours
        {{1, 8, 0, 0, 0, 0, 0, 8}, false},  // token 264 first, as a stream of one token holds it
        {{1, 0, 0, 0, 0, 0, 0, 12, 0, 1, 0, 4}, false},  // 256 then an old-looking start
        {{1, 0, 0, 4, 1, 2, 0, 8}, true},     // old token 1 of no data, then old token 1 again
        {{1, 0x5C, 0, 0, 0, 0, 0, 8}, true},  // 348 is no token of ours
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream_uses_old_headers(c.bytes.data(), SInt32(c.bytes.size())), c.old)
            << int(c.bytes[0]) << "," << int(c.bytes[1]);

    // An old stream: four-byte headers, lengths raised by 4, a 32-bit length after 0xFFFF.
    StoreChunk('RECS', 0, {35, 1, 0, 6, 'a', 'b', 9, 0, 0xFF, 0xFF, 0, 0, 1, 0});
    unsigned char name[256];
    session_channel* r = session_init(0, 0, 1, name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "old");
    EXPECT_TRUE(r->flags & kChannelOldHeaders);
    token_header h = Header(r);
    EXPECT_EQ(h.token, 35);
    EXPECT_EQ(h.flags, 1);
    // The stored length 6 is a four-byte header and two data bytes. It is reported as 10, so code
    // that subtracts the present header size of 8 still gets 2.
    EXPECT_EQ(h.length, 10);  // length - 8 is the data
    EXPECT_TRUE(skip_token(r, &h));
    h = Header(r);
    EXPECT_EQ(h.token, 9);
    EXPECT_EQ(h.length, 256 + 4);
    EXPECT_FALSE(skip_token(r, &h));  // the stream ends first
    session_term(r);
    session_free(r);
}

// Tokens from 256 up begin with the byte 1, which is also how an old token 1 begins, so each token
// is tried as the first of a stream.
TEST_F(TokenStream, EveryTokenIsReadBackAsStoredWhenItBeginsTheStream) {
    for (short token = 1; token < kTokenCount; ++token) {
        session_channel* w = Recording(false);
        const token_header h{token, short(token & 0xFF), 12};
        token_put_inner(w, reinterpret_cast<const char*>(&h), 8, kElementHeader);
        // Multiplying by 65537 repeats the token in both halves of the long, as 0x01070107 for
        // token 263, so each round expects a different value.
        const SInt32 value = token * 65537;
        token_put_inner(w, reinterpret_cast<const char*>(&value), 4, kElementLongs);
        // Finding token 3 next shows that the reader used up exactly the 12 bytes of the first
        // token.
        rec_token_direct(w, 3);
        token_end(w);
        const short id = w->first_id;
        session_free(w);

        session_channel* r = session_init(0, id, 1, nullptr);
        ASSERT_NE(r, nullptr) << token;
        EXPECT_FALSE(r->flags & kChannelOldHeaders) << token;
        const token_header back = Header(r);
        EXPECT_EQ(back.token, token);
        EXPECT_EQ(back.flags, token & 0xFF) << token;
        EXPECT_EQ(back.length, 12) << token;
        SInt32 read = 0;
        EXPECT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&read), 4, kElementLongs), 0);
        EXPECT_EQ(read, value) << token;
        EXPECT_EQ(Header(r).token, 3) << token;
        session_term(r);
        session_free(r);
    }
}

TEST_F(TokenStream, LongTokensAreSkippedWholeAndStringsStayInTheirBuffer) {
    session_channel* a = Recording();
    std::vector<char> data(40000, 'q');
    token_header big{77, 0, SInt32(8 + data.size())};
    token_put(reinterpret_cast<const char*>(&big), 8, kElementHeader);
    token_put(data.data(), 20000, kElementBytes);  // an element holds at most 32,767 bytes
    token_put(data.data(), 20000, kElementBytes);
    // A string token whose data is longer than a Pascal string.
    token_header wide{13, 0, 8 + 300};
    std::vector<char> text(300, 'w');
    text[0] = char(255);
    token_put(reinterpret_cast<const char*>(&wide), 8, kElementHeader);
    token_put(text.data(), 300, kElementBytes);
    token_header lying{13, 0, 8 + 4};
    // The length byte claims 200 characters where the token holds only three.
    const char liar[4] = {char(200), 'a', 'b', 'c'};
    token_put(reinterpret_cast<const char*>(&lying), 8, kElementHeader);
    token_put(liar, 4, kElementBytes);
    rec_token(35);
    token_end(a);
    session_free(a);

    session_channel* r = session_init(0, 0, 1, nullptr);
    ASSERT_NE(r, nullptr);
    token_header h = Header(r);
    EXPECT_EQ(h.length, 40008);
    EXPECT_TRUE(skip_token(r, &h));
    unsigned char s[256 + 16];
    std::memset(s, 0xEE, sizeof s);
    h = Header(r);
    ASSERT_EQ(session_get_pstring(r, &h, s), 0);
    EXPECT_EQ(s[0], 255);
    EXPECT_EQ(s[256], 0xEE);  // nothing past the string's 256 bytes
    // Reaching this header shows that session_get_pstring also stepped over the 300 - 256 = 44
    // bytes it did not store.
    h = Header(r);
    ASSERT_EQ(session_get_pstring(r, &h, s), 0);
    EXPECT_EQ(s[0], 3);  // no more characters than the token holds
    EXPECT_EQ(Header(r).token, 35);

    gScriptMessages.clear();
    // A length of 9 leaves one data byte after the header, fewer than the two asked for, so the
    // token is refused with a message.
    const token_header change{6, 3, 9};
    EXPECT_FALSE(token_has_data(&change, 2));
    EXPECT_EQ(gScriptMessages.size(), 1u);
    EXPECT_TRUE(token_has_data(&h, 0));
    session_term(r);
    session_free(r);
}

TEST_F(TokenStream, ExtendedValuesAndBlocksRoundTrip) {
    session_channel* a = Recording();
    const double values[] = {0.0, -1.5, 3.141592653589793, 1e-310, 6.02e23, -0.0};
    // An extended value has a fixed size, 12 bytes in the stream and 8 in memory, so the count
    // passed has no effect: 3 is given here and 8 when reading. A block likewise works with a
    // count of 0.
    for (double v : values) token_put(reinterpret_cast<const char*>(&v), 3, kElementExtended);
    char block[4 + 33 * 8];
    // These four leading bytes are stored as zeros whatever they hold. The 33 doubles follow as
    // extended values, so the block takes 4 + 33 * 12 = 400 bytes.
    std::memset(block, 0x55, 4);
    for (int i = 0; i < 33; ++i) {
        const double v = i * 0.25 - 2;
        std::memcpy(block + 4 + 8 * i, &v, 8);
    }
    token_put(block, 0, kElementBlock);
    const std::vector<UInt8> bytes = written_bytes(a);
    ASSERT_EQ(bytes.size(), 6u * 12 + 400);
    // -1.5: exponent word 0xBFFF twice, then the significand 0xC000...
    const std::vector<UInt8> minus_one_and_a_half = {0xBF, 0xFF, 0xBF, 0xFF, 0xC0, 0,
                                                     0,    0,    0,    0,    0,    0};
    // The second value starts at byte 12. Its 0xBFFF is the sign bit with the exponent bias
    // 0x3FFF, and 0xC000 is 1.5 with its leading one stored.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 12, bytes.begin() + 24), minus_one_and_a_half);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 72, bytes.begin() + 76),
              (std::vector<UInt8>{0, 0, 0, 0}));
    token_end(a);
    session_free(a);

    session_channel* r = session_init(0, 0, 1, nullptr);
    ASSERT_NE(r, nullptr);
    for (double v : values) {
        double back = 7;
        ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&back), 8, kElementExtended), 0);
        EXPECT_EQ(back, v);
        // 0.0 and -0.0 compare equal, so only the sign bit shows that the last value kept its
        // sign.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    EXPECT_EQ(get_session_offset(r), 72);
    char out[4 + 33 * 8];
    ASSERT_EQ(session_get_bytes(r, out, 0, kElementBlock), 0);
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(out + 4, block + 4, 33 * 8), 0);
    session_term(r);
    session_free(r);
}

TEST_F(TokenStream, ParameterChangesReadBackInNativeForm) {
    session_channel* a = Recording();
    rec_short_parameter_change(3, -300);
    rec_long_parameter_change(4, -65536);
    token_end(a);
    session_free(a);
    session_channel* r = session_init(0, 0, 1, nullptr);
    ASSERT_NE(r, nullptr);
    short s = 0;
    SInt32 l = 0;
    token_header h = Header(r);
    EXPECT_EQ(h.length, 10);
    EXPECT_EQ(get_session_offset(r), 8);
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&s), 2, kElementShorts), 0);
    h = Header(r);
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&l), 4, kElementFixed), 0);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(l, -65536);
    EXPECT_EQ(h.token, 5);
    EXPECT_EQ(h.flags, 4);
    EXPECT_EQ(h.length, 12);
    char header[8] = {};
    EXPECT_EQ(session_put_bytes(r, header, 8, kElementHeader), 0);  // resource streams stay
    session_term(r);
    session_free(r);
}

TEST_F(TokenStream, BrushLooksGoToTheirOwnFile) {
    // Streams of kind 2 go to the file set here, which for this test is the session's own.
    SetBrushLooksRsrcid(GetSessionRsrcid());
    session_channel* look = token_start(0, 2);
    ASSERT_NE(look, nullptr);
    rec_token_direct(look, 132);
    token_end(look);
    EXPECT_EQ(look->first_id, 1);  // brush looks count from 1
    session_free(look);
    session_channel* r = session_init(0, 1, 2, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Header(r).token, 132);
    session_term(r);
    session_free(r);
    SetBrushLooksRsrcid(-1);
}

}  // namespace
