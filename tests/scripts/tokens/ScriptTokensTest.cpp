/*
 * Checks the token stream of recorded scripts from both ends: the bytes a recording channel
 * writes, and the native values a reading channel gets back. Writing tests open a channel with
 * token_start, put tokens into it and look at its buffer. Round-trip tests then call token_end and
 * session_free, which leave the recording in the in-memory chunk map, and play it back through a
 * hand-built reader. The chunk map and the error list are globals shared by the installed services
 * and the tests, so the fixture empties both before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// Resource chunks kept in memory, as the script library's resource file would keep them.
std::map<std::pair<OSType, short>, std::vector<char>> gChunks;
// Messages reported through the error service, in order; a test compares the whole list, so an
// extra report fails it too.
std::vector<std::string> gErrors;

// Installs script services that work on the two globals. The lambdas capture nothing, which is why
// the chunks and errors live outside the fixture.
class TokenStream : public ::testing::Test {
protected:
    void SetUp() override {
        gChunks.clear();
        gErrors.clear();
        ScriptServices s{};
        s.error = [](const char* m) { gErrors.push_back(m); };
        // The handle's whole size is stored, so a chunk's size in the map is exactly what the
        // recorder handed over. Storing the same type and id again replaces the earlier bytes.
        s.add_chunk = [](short, OSType t, short id, Handle h) {
            gChunks[{t, id}].assign(*h, *h + GetHandleSize(h));
            return true;
        };
        // Each load gives a new handle with a copy of the bytes, so nothing done to the handle
        // changes the stored chunk. A missing chunk gives null.
        s.load_chunk = [](short, OSType t, short id) -> Handle {
            auto it = gChunks.find({t, id});
            if (it == gChunks.end()) return nullptr;
            Handle h = NewHandle(Size(it->second.size()));
            std::memcpy(*h, it->second.data(), it->second.size());
            return h;
        };
        s.chunk_exists = [](short, OSType t, short id) { return gChunks.count({t, id}) > 0; };
        install_script_services(&s);
        // The channel list and the suspension flag belong to the process, so both are put back
        // here or one test's state would reach the next.
        initqueue(&session_channels);
        broadcasting_suspended = false;
    }
    void TearDown() override {
        // Sessions a test left open end while the services are still installed; only then are the
        // services taken away.
        kill_all_sessions();
        install_script_services(nullptr);
    }

    // Starts a recording channel, by default marked to receive broadcasts. Without the mark, the
    // rec_ calls pass it by, and only direct writes reach it.
    static session_channel* Recording(bool broadcast = true) {
        session_channel* c = token_start(0, 1);
        if (c && broadcast) c->flags |= kChannelReceivesBroadcast;
        return c;
    }
    // The bytes used so far are capacity less room, counted from the start of the buffer. This
    // sees only what is in memory, so it is meant for recordings that are still open.
    static std::vector<UInt8> Written(session_channel* c) {
        return {reinterpret_cast<UInt8*>(*c->buffer),
                reinterpret_cast<UInt8*>(*c->buffer) + (c->capacity - c->room)};
    }
    // A reader over what a recording stored, as a script played back from the library.
    static session_channel Reader(OSType first = 'RECS', short id = 0) {
        // Built by hand instead of by token_start. Returning it by value is fine because the
        // cursor points into the handle's block, not into the structure.
        session_channel r{};
        // Indexing the map adds an empty chunk when none is stored, so the recording has to be in
        // place before a reader is made.
        const std::vector<char>& bytes = gChunks[{first, id}];
        r.buffer = NewHandle(Size(bytes.size()));
        std::memcpy(*r.buffer, bytes.data(), bytes.size());
        r.cursor = *r.buffer;
        r.readable = r.room = SInt32(bytes.size());
        r.next_id = SInt16(id + 1);
        r.first_id = id;
        r.next_type = 'RECC';
        // The last-chunk mark is set when no continuation follows: a reader of RECS 0 looks for
        // RECC 1.
        if (!gChunks.count({'RECC', r.next_id})) r.flags |= kChannelLastChunk;
        return r;
    }
};

TEST_F(TokenStream, HeadersAreBigEndianAndOnlyBroadcastChannelsReceiveThem) {
    session_channel* a = Recording();
    session_channel* quiet = Recording(false);
    rec_token(35);
    rec_short_parameter_change(12, -2);
    rec_long_parameter_change(7, 0x00018000);
    // A header is a 16-bit token, 16-bit flags and a 32-bit length that counts the header's own 8
    // bytes. The lengths here are 8 for the bare token, 10 with a short (-2 is FF FE) and 12 with
    // a long, 30 bytes in all. A parameter's index, 12 or 7, travels in the flags.
    const std::vector<UInt8> expected = {0,  35,   0,    0, 0, 0, 0, 8, 0, 6, 0,  12, 0, 0,    0,
                                         10, 0xFF, 0xFE, 0, 5, 0, 7, 0, 0, 0, 12, 0,  1, 0x80, 0};
    EXPECT_EQ(Written(a), expected);
    EXPECT_TRUE(Written(quiet).empty());

    // Suspending returns the state before it, and resuming takes that state back, so a suspension
    // inside another does not end the outer one.
    const bool previous = temp_suspend_broadcasting();
    rec_token(154);
    temp_resume_broadcasting(previous);
    EXPECT_EQ(Written(a).size(), expected.size());
    rec_token_direct(quiet, 154);  // direct writes ignore the suspension and the mark
    EXPECT_EQ(Written(quiet), (std::vector<UInt8>{0, 154, 0, 0, 0, 0, 0, 8}));
}

// Byte swapping has to happen on a copy: a caller goes on using its header and values after
// token_put, so they must not come back big-endian.
TEST_F(TokenStream, CallersValuesStayNative) {
    session_channel* a = Recording();
    token_header h{35, 1, 8};
    SInt32 longs[2] = {1, -1};
    token_put(reinterpret_cast<const char*>(&h), 8, kElementHeader);
    token_put(reinterpret_cast<const char*>(longs), 8, kElementLongs);
    EXPECT_EQ(h.token, 35);
    EXPECT_EQ(h.length, 8);
    EXPECT_EQ(longs[0], 1);
    EXPECT_EQ(Written(a).size(), 16u);
}

TEST_F(TokenStream, RecordingIsStoredAndReadBackAcrossChunks) {
    session_channel* a = Recording();
    // Three 8-byte headers more than one chunk holds, so the first chunk is exactly full and the
    // continuation has 3 x 8 = 24 bytes.
    const int tokens = kChannelChunkSize / 8 + 3;  // straddles into a continuation chunk
    // The remainder keeps the tokens between 1 and 300, types the reader accepts, while
    // neighbouring headers still differ.
    for (int i = 0; i < tokens; ++i) rec_token(short(1 + i % 300));
    token_end(a);
    session_free(a);
    ASSERT_EQ(gChunks.size(), 2u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((gChunks[{'RECS', 0}].size()), size_t(kChannelChunkSize));
    EXPECT_EQ((gChunks[{'RECC', 1}].size()), 24u);

    session_channel r = Reader();
    token_header h{};
    for (int i = 0; i < tokens; ++i) {
        ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0) << i;
        ASSERT_EQ(h.token, 1 + i % 300);
        ASSERT_EQ(h.length, 8);
    }
    // The end of the recording gives 1, distinct from the -1 of a bad header.
    EXPECT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 1);
    session_term(&r);
}

TEST_F(TokenStream, AnEmptyRecordingLeavesNoChunk) {
    session_channel* a = Recording();
    token_end(a);
    session_free(a);
    EXPECT_TRUE(gChunks.empty());
    EXPECT_TRUE(emptyqueue(&session_channels));
}

// The first case is 1 x 256 + 92 = 348, a token type out of range. The other two have a valid
// token, so it is the length that is refused. Each must give -1 and exactly one message.
TEST_F(TokenStream, BadHeadersStopTheReader) {
    struct Case {
        std::vector<char> bytes;
        const char* message;
    };
    const Case cases[] = {
        {{1, 92, 0, 0, 0, 0, 0, 8}, "session_get_bytes: bad token type"},    // 348
        {{0, 35, 0, 0, 0, 0, 0, 9}, "session_get_bytes: bad token length"},  // odd
        {{0, 35, 0, 0, 1, 0, 0, 0}, "session_get_bytes: bad token length"},  // 16 MB
    };
    for (const Case& c : cases) {
        gErrors.clear();
        gChunks[std::make_pair(OSType('RECS'), short(0))] = c.bytes;
        session_channel r = Reader();
        token_header h{};
        EXPECT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), -1);
        EXPECT_EQ(gErrors, (std::vector<std::string>{c.message}));
        session_term(&r);
    }
}

TEST_F(TokenStream, OldHeadersCountTheirOwnFourBytes) {
    // An old header has one byte of token, one of flags and a 16-bit length that includes those
    // four bytes. Length 6 therefore means two bytes of data, reported as 8 + 2 = 10. In the
    // second header FF FF marks a length too big for 16 bits, and the four bytes after it hold it:
    // 256, reported as 260.
    gChunks[std::make_pair(OSType('RECS'), short(0))] = {
        35, 1, 0, 6, 'a', 'b', 9, 0, char(0xFF), char(0xFF), 0, 0, 1, 0};
    session_channel r = Reader();
    r.flags |= kChannelOldHeaders;
    token_header h{};
    ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    EXPECT_EQ(h.token, 35);
    EXPECT_EQ(h.flags, 1);
    EXPECT_EQ(h.length, 10);  // length - 8 is the data
    // Skips the two data bytes by the converted length; a length left in the old form would put
    // the next read in the wrong place.
    skip_token(&r, &h);
    ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    EXPECT_EQ(h.token, 9);
    EXPECT_EQ(h.length, 256 + 4);
    session_term(&r);
}

TEST_F(TokenStream, ExtendedValuesAndBlocksRoundTrip) {
    session_channel* a = Recording();
    // Includes zero, a negative, and 1e-310, which is below the normal range of a double, so the
    // stored form must keep its full range and precision.
    const double values[] = {0.0, -1.5, 3.141592653589793, 1e-310, 6.02e23};
    for (double v : values) token_put(reinterpret_cast<const char*>(&v), 8, kElementExtended);
    // Four leading bytes, then 33 doubles. The lead is filled with 0x55 so that the zeros expected
    // on reading cannot be the caller's own bytes coming back.
    char block[4 + 33 * 8];
    std::memset(block, 0x55, 4);
    for (int i = 0; i < 33; ++i) {
        const double v = i * 0.25 - 2;
        std::memcpy(block + 4 + 8 * i, &v, 8);
    }
    token_put(block, 0, kElementBlock);
    // Each double takes 12 bytes in the stream: 5 x 12 = 60 for the single values, and 4 + 33 x 12
    // = 400 for the block. The size passed with the block is 0, so its extent comes from the
    // element kind.
    EXPECT_EQ(Written(a).size(), 5u * 12 + 400);
    token_end(a);
    session_free(a);

    session_channel r = Reader();
    for (double v : values) {
        // Starts at a value not in the list, so a read that stores nothing is noticed.
        double back = 7;
        ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&back), 8, kElementExtended), 0);
        EXPECT_EQ(back, v);
    }
    char out[4 + 33 * 8];
    ASSERT_EQ(session_get_bytes(&r, out, 0, kElementBlock), 0);
    EXPECT_EQ(std::memcmp(out, "\0\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(out + 4, block + 4, 33 * 8), 0);
    session_term(&r);
}

TEST_F(TokenStream, ParameterChangesReadBackInNativeForm) {
    session_channel* a = Recording();
    rec_short_parameter_change(3, -300);
    rec_long_parameter_change(4, -65536);
    token_end(a);
    session_free(a);
    session_channel r = Reader();
    token_header h{};
    short s = 0;
    SInt32 l = 0;
    ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    // The offset counts bytes consumed, so it stands just past the first header.
    EXPECT_EQ(get_session_offset(&r), 8);
    ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&s), 2, kElementShorts), 0);
    ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    // Reads must follow the order of writing, each with the element kind of its value, since the
    // kind decides how the bytes are converted.
    ASSERT_EQ(session_get_bytes(&r, reinterpret_cast<char*>(&l), 4, kElementFixed), 0);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(l, -65536);
    EXPECT_EQ(h.token, 5);
    EXPECT_EQ(h.flags, 4);
    session_term(&r);
}

}  // namespace
