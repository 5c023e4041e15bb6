/*
 * Checks script files: their layout on disk, the recording and reading of scripts in them, and the
 * refusal of damaged ones. The fixture creates a file and makes it the session's script file, so
 * that token_start and session_init with storage 1 work on its slots. A script is a slot header
 * that points to a chain of map entries, and each entry names a page of data. Several tests close
 * the file and open it again to check what reached the disk. Errors and messages gather in shared
 * lists, which the tests clear before an expected failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

namespace {

constexpr SInt32 kPage = kScriptPageSize;

// Gives each test an empty script file, open for reading and writing and set as the session's.
// Record and ReadAll go through channels, while the tests also use the file's own calls on the
// same slots.
class ScriptFileStore : public ScriptLibraryFile {
protected:
    // The base fixture is set up before its tmp is used for the path. The file must be created
    // before it can be opened, and opened before the session can be pointed at it.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        file_path = tmp / "Scripts";
        Spec(file_path, &spec);
        create_script_file(&spec);
        file = open_script_file(&spec, 3);
        ASSERT_NE(file, nullptr);
        SetSessionScriptFile(file);
        session_storage_type = 1;
    }
    // Sessions end before the files they use are closed. The loop works from the script_files
    // queue and not from the file member, because a test may have closed or replaced that. It ends
    // only when closing has taken every record off the queue.
    void TearDown() override {
        kill_all_sessions();
        while (!emptyqueue(&script_files))
            close_script_file(reinterpret_cast<scr_file*>(script_files.next));
        SetSessionScriptFile(nullptr);
        session_storage_type = 0;
        ScriptLibraryFile::TearDown();
    }
    // Builds a Pascal path, whose length must fit in one byte, so at most 255 characters. fnfErr
    // is accepted because SetUp asks for the spec before the file exists, and the spec is what
    // create_script_file needs.
    static void Spec(const std::string& p, FSSpec* out) {
        Str255 name;
        name[0] = UInt8(p.size());
        std::memcpy(name + 1, p.data(), p.size());
        const OSErr err = FSMakeFSSpec(0, 0, name, out);
        ASSERT_TRUE(err == noErr || err == fnfErr);
    }
    // A recording of `bytes` bytes of a counting pattern, ended; its slot.
    short Record(SInt32 bytes, session_channel** keep = nullptr) {
        session_channel* c = token_start(1, 1);
        EXPECT_NE(c, nullptr);
        if (!c) return -1;
        std::vector<char> chunk(30000);
        SInt32 done = 0;
        while (done < bytes) {
            // token_put_inner is given its count as a short, so a long recording goes out in
            // pieces of at most 30,000 bytes.
            const SInt32 n = bytes - done < 30000 ? bytes - done : 30000;
            // The pattern runs on from piece to piece and repeats every 251 bytes. As 251 is an
            // odd prime, it does not line up with a page size that is a power of two, and a page
            // read from the wrong place shows up.
            for (SInt32 i = 0; i < n; ++i) chunk[size_t(i)] = char((done + i) % 251);
            token_put_inner(c, chunk.data(), short(n), kElementBytes);
            done += n;
        }
        const short slot = c->slot;
        // With keep, the channel stays open for further writing, and the caller must end and free
        // it.
        if (keep) {
            *keep = c;
            return slot;
        }
        token_end(c);
        session_free(c);
        return slot;
    }
    // Reads until a read fails. The last read usually asks for more than is left and fails after
    // delivering the rest, so the bytes are counted by how far the position moved: a script of
    // 2500 bytes gives 1000, 1000 and then 500 with a failure.
    std::vector<UInt8> ReadAll(short slot) {
        session_channel* r = session_init(1, slot, 1, nullptr);
        EXPECT_NE(r, nullptr);
        std::vector<UInt8> out;
        if (!r) return out;
        UInt8 b[1000];
        for (;;) {
            const SInt32 before = r->position;
            const bool ok = script_session_get_bytes(r, b, sizeof b);
            out.insert(out.end(), b, b + (r->position - before));
            if (!ok) break;
        }
        session_term(r);
        session_free(r);
        return out;
    }
    // Each byte is compared with its own index modulo 251, so the bytes must start at the
    // beginning of the script. An empty vector passes, which is why the callers check the size as
    // well.
    static bool Pattern(const std::vector<UInt8>& bytes, size_t from = 0) {
        for (size_t i = from; i < bytes.size(); ++i)
            if (bytes[i] != UInt8(i % 251)) return false;
        return true;
    }
    static std::string Name(const unsigned char* p) {
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }

    std::string file_path;
    FSSpec spec{};
    // Tests that close and reopen the file store the new record here and must pass it to
    // SetSessionScriptFile too, or the session would still hold the closed one.
    scr_file* file = nullptr;
};

TEST_F(ScriptFileStore, ANewFileIsOnePageWithEveryMapEntryFree) {
    const std::string bytes = ReadWholeFile(file_path);
    ASSERT_EQ(bytes.size(), size_t(kPage));
    const auto* p = reinterpret_cast<const UInt8*>(bytes.data());
    const UInt16 fixed16[] = {0, 796, 3980, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadBigEndian16(p + 2 * i), fixed16[i]) << i;
    // The offsets follow from the counts above. 796 slots of 52 bytes starting at 30 end at 41422,
    // where the map begins; 3980 map entries of 4 bytes end at 57342, and the bitmap starts at
    // 57344. The second 41422 is the head of the free chain, the map's first entry.
    const UInt32 fixed32[] = {30, 41422, 57344, 41422, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadBigEndian32(p + 10 + 4 * i), fixed32[i]) << i;
    // A free entry holds the offset of the next free one and page 0. The chain runs through the
    // map in order, from 41422 to 41426 and so on, and a 0 ends it.
    for (UInt32 e = 0; e < 3980; ++e) {
        const UInt16 next = ReadBigEndian16(p + 41422 + 4 * e);
        ASSERT_EQ(next, e + 1 < 3980 ? 41422 + 4 * (e + 1) : 0) << e;
        ASSERT_EQ(ReadBigEndian16(p + 41422 + 4 * e + 2), 0);
    }
    // Only the lowest bit is set, which marks page 0, the header itself, as taken.
    EXPECT_EQ(p[57344], 1);
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(info.finderInfo.fileType, kScriptFileType);
    EXPECT_EQ(info.finderInfo.fileCreator, kScriptFileCreator);
    EXPECT_EQ(get_number_scripts(file), 0);
    // Opening again gives the same record, as does a read-only opening.
    EXPECT_EQ(open_script_file(&spec, 3), file);
    EXPECT_EQ(open_script_file(&spec, 1), file);
}

// The same tokens are put into a resource channel and a script file, and the two streams must be
// equal byte for byte.
TEST_F(ScriptFileStore, TokensOfEveryElementTypeKeepTheirLayoutInAScriptFile) {
    auto put_all = [](session_channel* c) {
        // The length adds up the elements as they are stored, not as they are in memory: the
        // double takes 12 bytes, and the block of 33 doubles takes 400.
        token_header h{40, 1, 8 + 2 + 4 + 12 + 400 + 6};
        short s = -2;
        SInt32 l = 0x12345678;
        double d = -1.5;
        char block[4 + 33 * 8] = {};
        for (int i = 0; i < 33; ++i) {
            const double v = i;
            std::memcpy(block + 4 + 8 * i, &v, 8);
        }
        token_put_inner(c, reinterpret_cast<char*>(&h), 8, kElementHeader);
        token_put_inner(c, reinterpret_cast<char*>(&s), 2, kElementShorts);
        token_put_inner(c, reinterpret_cast<char*>(&l), 4, kElementFraction);
        token_put_inner(c, reinterpret_cast<char*>(&d), 8, kElementExtended);
        token_put_inner(c, block, 0, kElementBlock);
        token_put_inner(c, "abcdef", 6, kElementBytes);
        unsigned char name[256] = {4, 'n', 'a', 'm', 'e'};
        rec_pascal_string_direct(c, 13, name);
        rec_c_string_direct(c, 14, "xy");
        rec_short_parameter_change_direct(c, 9, 7);
        rec_long_parameter_change_direct(c, 10, -65536);
    };
    // This channel is not ended here; kill_all_sessions in TearDown deals with it.
    session_channel* memory = token_start(0, 1);
    put_all(memory);
    const std::vector<UInt8> expected = written_bytes(memory);
    session_channel* c = token_start(1, 1);
    ASSERT_NE(c, nullptr);
    // The flag is set from token_start until token_end, so a script still being written can be
    // told from a finished one.
    EXPECT_TRUE(get_script_flags(file, c->slot) & kScriptBeingRecorded);
    put_all(c);
    const short slot = c->slot;
    token_end(c);
    session_free(c);
    EXPECT_FALSE(get_script_flags(file, slot) & kScriptBeingRecorded);
    EXPECT_EQ(ReadAll(slot), expected);

    // Read back element by element, after the file is opened again from disk.
    close_script_file(file);
    file = open_script_file(&spec, 1);
    ASSERT_NE(file, nullptr);
    SetSessionScriptFile(file);
    unsigned char name[256];
    set_script_name(file, slot, reinterpret_cast<const unsigned char*>("\x04test"));
    session_channel* r = session_init(1, slot, 1, name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Name(name), "test");
    token_header h{};
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    EXPECT_EQ(h.token, 40);
    short s = 0;
    SInt32 l = 0;
    double d = 0;
    char block[4 + 33 * 8];
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&s), 2, kElementShorts), 0);
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&l), 4, kElementFraction), 0);
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&d), 8, kElementExtended), 0);
    ASSERT_EQ(session_get_bytes(r, block, 0, kElementBlock), 0);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, 0x12345678);
    EXPECT_EQ(d, -1.5);
    double v32;
    // The last of the 33 doubles is checked, since a wrong size for any earlier one would shift
    // it.
    std::memcpy(&v32, block + 4 + 8 * 32, 8);
    EXPECT_EQ(v32, 32.0);
    EXPECT_EQ(get_session_offset(r), 8 + 2 + 4 + 12 + 400);
    // A null destination skips the six bytes, which leaves the reader at the header of the name
    // token.
    ASSERT_EQ(session_get_bytes(r, nullptr, 6, kElementBytes), 0);
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    EXPECT_EQ(session_get_pstring(r, &h, name), 0);
    EXPECT_EQ(Name(name), "name");
    session_term(r);
    session_free(r);
}

TEST_F(ScriptFileStore, PagesFillWholeAndTheNextByteTakesAnother) {
    session_channel* c = nullptr;
    // Exactly one page of data leaves the script with a single map entry. The second entry appears
    // only when a further byte is written.
    const short slot = Record(kPage, &c);
    dsf_script_header h{};
    ASSERT_TRUE(get_script_header(file, slot, &h));
    EXPECT_EQ(h.first_map_entry, h.last_map_entry);  // one page
    EXPECT_EQ(h.size, kPage);
    // Moving to the end and writing appends on a new page; the first stays as it was.
    ASSERT_TRUE(script_session_address(c, kPage));
    token_put_inner(c, "zz", 2, kElementBytes);
    token_end(c);
    session_free(c);
    ASSERT_TRUE(get_script_header(file, slot, &h));
    EXPECT_NE(h.first_map_entry, h.last_map_entry);
    EXPECT_EQ(h.size, kPage + 2);
    std::vector<UInt8> back = ReadAll(slot);
    ASSERT_EQ(back.size(), size_t(kPage + 2));
    EXPECT_TRUE(Pattern(std::vector<UInt8>(back.begin(), back.begin() + kPage)));
    EXPECT_EQ(back[kPage], 'z');

    // Overwriting inside, padding past the end, cutting back.
    session_channel* w = session_init(1, slot, 1, nullptr);
    ASSERT_NE(w, nullptr);
    // session_init opens a channel for reading, so the write flag has to be added before anything
    // can be changed.
    w->flags |= kChannelMayWrite;
    ASSERT_TRUE(script_session_address(w, 10));
    token_put_inner(w, "AB", 2, kElementBytes);
    // On a channel that may write, moving past the end lengthens the script, here from kPage + 2
    // to kPage + 100 bytes.
    ASSERT_TRUE(script_session_address(w, kPage + 100));
    EXPECT_EQ(get_script_size(file, slot), kPage + 100);
    ASSERT_TRUE(script_session_address(w, 50));
    // Cutting at position 50 also takes the second page out of the chain, so the first and last
    // entries are the same again.
    script_session_truncate(w);
    EXPECT_EQ(get_script_size(file, slot), 50);
    ASSERT_TRUE(get_script_header(file, slot, &h));
    EXPECT_EQ(h.first_map_entry, h.last_map_entry);
    session_term(w);
    session_free(w);
    back = ReadAll(slot);
    ASSERT_EQ(back.size(), 50u);
    EXPECT_EQ(back[10], 'A');
    // The two letters replaced bytes 10 and 11 only, so byte 12 still holds its pattern value.
    EXPECT_EQ(back[12], 12);

    // A channel that only reads cannot move past the end.
    session_channel* r = session_init(1, slot, 1, nullptr);
    gScriptErrors.clear();
    // 51 is one past the end of the 50 bytes and gives error 15. The write that follows gives
    // error 16, and the script keeps its size.
    EXPECT_FALSE(script_session_address(r, 51));
    EXPECT_EQ(gScriptErrors, (std::vector<short>{15}));
    token_put_inner(r, "x", 1, kElementBytes);
    EXPECT_EQ(gScriptErrors, (std::vector<short>{15, 16}));
    EXPECT_EQ(get_script_size(file, slot), 50);
    session_term(r);
    session_free(r);
}

TEST_F(ScriptFileStore, ScriptsAreAddedRenamedDeletedAndTheirSpaceReused) {
    const short a = Record(100);
    const short b = Record(3 * kPage);
    const short c = Record(10);
    EXPECT_EQ((std::vector<short>{a, b, c}), (std::vector<short>{0, 1, 2}));
    set_script_name(file, a, reinterpret_cast<const unsigned char*>("\x05Same!"));
    set_script_name(file, c, reinterpret_cast<const unsigned char*>("\x05Same!"));
    const std::string long_name(40, 'n');
    Str255 p;
    p[0] = 40;
    std::memcpy(p + 1, long_name.data(), 40);
    set_script_name(file, b, p);
    unsigned char name[32];
    bool thumb = true;
    EXPECT_EQ(get_script_info(file, b, name, &thumb), 1);
    // A name longer than 31 characters is cut to 31, which with its length byte fills the 32-byte
    // buffer.
    EXPECT_EQ(Name(name), std::string(31, 'n'));
    EXPECT_FALSE(thumb);
    // With two scripts of the same name the lowest slot is found, and upper and lower case count
    // as different.
    EXPECT_EQ(lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x05Same!")), a);
    EXPECT_EQ(lookup_named_script(file, reinterpret_cast<const unsigned char*>("\x05same!")), -1);
    EXPECT_NE(get_script_timestamp(file, a), 0u);

    // The middle slot is freed and taken by the next script; its pages are used again.
    dsf_script_header before{};
    get_script_header(file, b, &before);
    dsf_data_map_entry first{};
    // The page number is taken before the delete, while the script's header and its map entry
    // still belong to it.
    get_data_map_entry(file, before.first_map_entry, &first);
    delete_script(file, b);
    EXPECT_EQ(get_number_scripts(file), 2);
    // The index counts only the slots in use: with slot 1 free, index 1 is slot 2, and an index
    // past the last script gives -1.
    EXPECT_EQ(get_scriptid_ind(file, 1), c);
    EXPECT_EQ(get_scriptid_ind(file, 2), -1);
    const short d = Record(5);
    EXPECT_EQ(d, b);
    dsf_script_header now{};
    get_script_header(file, d, &now);
    dsf_data_map_entry reused{};
    get_data_map_entry(file, now.first_map_entry, &reused);
    EXPECT_EQ(reused.page, first.page);

    // Deleting the top slot lowers the count past every free slot below it.
    delete_script(file, d);
    delete_script(file, c);
    EXPECT_EQ(get_number_scripts(file), 1);
    EXPECT_EQ(get_scriptid_ind(file, 0), a);
    gScriptErrors.clear();
    EXPECT_EQ(get_script_size(file, 1), 0);
    EXPECT_EQ(gScriptErrors, (std::vector<short>{12}));

    close_script_file(file);
    file = open_script_file(&spec, 3);
    ASSERT_NE(file, nullptr);
    SetSessionScriptFile(file);
    EXPECT_EQ(get_number_scripts(file), 1);
    EXPECT_EQ(ReadAll(a).size(), 100u);
    EXPECT_TRUE(Pattern(ReadAll(a)));
}

// A full slot table gives -1 for a new header and a null channel from token_start, so callers must
// check for both.
TEST_F(ScriptFileStore, TheSlotTableAndTheMapRunOut) {
    for (int i = 0; i < kScriptFileSlots; ++i) ASSERT_EQ(make_new_script_header(file), i);
    EXPECT_EQ(make_new_script_header(file), -1);
    EXPECT_EQ(token_start(1, 1), nullptr);
    for (short i = 0; i < kScriptFileSlots; ++i) delete_script(file, i);
    EXPECT_EQ(get_number_scripts(file), 0);

    // With every map entry taken, the recording stops with error 13 and keeps what it has.
    session_channel* c = token_start(1, 1);
    ASSERT_NE(c, nullptr);
    UInt16 entry;
    for (;;) {
        const UInt16 page = get_new_script_page(file);
        // The pages must outlast the map entries, or the loop would not reach the failure it is
        // after.
        ASSERT_NE(page, 0);
        // Clearing in each round leaves only the error of the insertion that failed.
        gScriptErrors.clear();
        if (!insert_map_at_script_end(file, &entry, c->slot, page)) break;
    }
    EXPECT_EQ(gScriptErrors, (std::vector<short>{13}));
    dsf_script_header h{};
    get_script_header(file, c->slot, &h);
    const short slot = c->slot;
    // The recording's next page switch (from its first page) finds its chain's successor:
    // its own pages. Cut it back to one page so that it needs a new entry.
    script_session_truncate(c);
    std::vector<char> big(30000, 'b');
    // These 90,000 bytes are more than one page holds. Writing stops at the end of the first page,
    // so the size stays at kPage, and the channel is marked ended but must still be closed with
    // token_end.
    for (int i = 0; i < 3; ++i) token_put_inner(c, big.data(), 30000, kElementBytes);
    EXPECT_TRUE(c->flags & kChannelEnded);
    EXPECT_EQ(get_script_size(file, slot), kPage);
    token_end(c);
    session_free(c);
}

TEST_F(ScriptFileStore, ThumbnailsAreStoredAndTheirSlotsReused) {
    const short a = Record(10);
    const short b = Record(10);
    script_thumbnail t{};
    t.bottom = t.right = 64;
    for (int i = 0; i < 64 * 64; ++i) t.pixels[i] = 0xFF000000u | UInt32(i);
    ASSERT_TRUE(add_script_thumbnail(file, a, &t));
    // The second thumbnail differs in its first pixel, so that reading the wrong slot shows up
    // below.
    t.pixels[0] = 7;
    ASSERT_TRUE(add_script_thumbnail(file, b, &t));
    dsf_script_header ha{}, hb{};
    get_script_header(file, a, &ha);
    get_script_header(file, b, &hb);
    // The slots of a new thumbnail page are given out from the third downwards, so the first
    // script gets index 2 and the second index 1.
    EXPECT_EQ(ha.thumbnail_offset % kPage, 2 * kScriptThumbnailBytes);
    EXPECT_EQ(hb.thumbnail_offset, ha.thumbnail_offset - kScriptThumbnailBytes);
    script_thumbnail back{};
    ASSERT_TRUE(load_script_thumbnail(file, a, &back));
    EXPECT_EQ(back.bottom, 64);
    EXPECT_EQ(back.pixels[0], 0xFF000000u);
    EXPECT_EQ(back.pixels[4095], 0xFF000FFFu);
    // Stored again: the same slot.
    ASSERT_TRUE(add_script_thumbnail(file, a, &t));
    get_script_header(file, a, &ha);
    EXPECT_EQ(ha.thumbnail_offset % kPage, 2 * kScriptThumbnailBytes);
    // After a delete, the next thumbnail takes the freed slot.
    const SInt32 freed = ha.thumbnail_offset;
    // The header was read again after the second store, so this is the offset the script still has
    // when it is deleted.
    delete_script(file, a);
    const short c = Record(10);
    ASSERT_TRUE(add_script_thumbnail(file, c, &t));
    dsf_script_header hc{};
    get_script_header(file, c, &hc);
    EXPECT_EQ(hc.thumbnail_offset, freed);
    bool has = false;
    unsigned char name[32];
    get_script_info(file, c, name, &has);
    EXPECT_TRUE(has);
    close_script_file(file);
    file = open_script_file(&spec, 1);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(load_script_thumbnail(file, c, &back));
    EXPECT_EQ(back.pixels[0], 7u);
}

// A session opened with slot -1 follows the recording that is running in the background, starting
// from where the writer stands. A read that finds too little fails without ending the follower,
// which can read on when more has been written.
TEST_F(ScriptFileStore, AFollowerReadsWhatTheBackgroundRecordingWrites) {
    session_channel* w = token_start(1, 1);
    ASSERT_NE(w, nullptr);
    // The recording is marked as a background one before the follower is opened, as the follower
    // names no slot of its own.
    w->flags |= kChannelBackground | kChannelReceivesBroadcast;
    token_put_inner(w, "head", 4, kElementBytes);
    session_channel* r = session_init(1, -1, -1, nullptr);
    ASSERT_NE(r, nullptr);
    char got[8] = {};
    EXPECT_FALSE(script_session_get_bytes(r, got, 1));  // nothing written after it started
    token_put_inner(w, "abc", 3, kElementBytes);
    ASSERT_TRUE(script_session_get_bytes(r, got, 3));
    EXPECT_STREQ(got, "abc");
    // Across a page boundary, served from the writer's buffer and then from the file.
    std::vector<char> fill(30000);
    for (size_t i = 0; i < fill.size(); ++i) fill[i] = char(i % 97);
    for (int i = 0; i < 3; ++i) token_put_inner(w, fill.data(), 30000, kElementBytes);
    std::vector<char> all(90000);
    ASSERT_TRUE(script_session_get_bytes(r, all.data(), 90000));
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], fill[i % 30000]) << i;
    // The follower has caught up with the writer, so even one more byte is refused.
    EXPECT_FALSE(script_session_get_bytes(r, all.data(), 1));
    session_term(r);
    session_free(r);
    EXPECT_EQ(file->use_count, 1);
}

TEST_F(ScriptFileStore, AFailedBackgroundWriteEndsTheRecordingOnce) {
    session_channel* w = token_start(1, 1);
    ASSERT_NE(w, nullptr);
    w->flags |= kChannelBackground | kChannelReceivesBroadcast;
    // The file underneath can no longer be written.
    FSCloseFork(file->fork);
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    ASSERT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdPerm, &file->fork), noErr);
    std::vector<char> fill(30000, 'f');
    gScriptMessages.clear();
    // The 240,000 bytes go out by broadcast and not to the channel by name. The first failure
    // takes the channel out of the broadcast, so the later puts no longer reach it and there is
    // one message.
    for (int i = 0; i < 8; ++i) token_put(fill.data(), 30000, kElementBytes);
    ASSERT_EQ(gScriptMessages.size(), 1u);
    // Finding the text at position 0 makes this a test of how the message begins; the error after
    // it is left open.
    EXPECT_EQ(gScriptMessages[0].rfind("error from write_session_data_async: ", 0), 0u);
    EXPECT_TRUE(w->flags & kChannelEnded);
    EXPECT_FALSE(w->flags & kChannelReceivesBroadcast);
    EXPECT_EQ(get_script_size(file, w->slot), 0);  // nothing reached the file
    token_end(w);
    session_free(w);
}

// Damaged and hostile files: each is refused with its error, and the file stays as it was.
TEST_F(ScriptFileStore, DamagedFilesAreRefusedAndNeverWritten) {
    // The ten bytes past the page give the chain two entries, so its first and last differ and the
    // wrong last entry below is real damage. The thumbnail gives the file a free thumbnail chain
    // to damage.
    const short a = Record(kPage + 10);
    script_thumbnail t{};
    ASSERT_TRUE(add_script_thumbnail(file, a, &t));
    close_script_file(file);
    file = nullptr;
    // The session must let go of the closed record before the damaged files are opened.
    SetSessionScriptFile(nullptr);
    const std::string good = ReadWholeFile(file_path);
    auto set16 = [](std::string& s, size_t at, UInt16 v) { WriteBigEndian16(s.data() + at, v); };
    auto set32 = [](std::string& s, size_t at, UInt32 v) { WriteBigEndian32(s.data() + at, v); };
    const size_t slot0 = 30;
    // In a slot the first map entry is at byte 32, the last at 34, the size at 36 and the
    // thumbnail offset at 40, which are the places the cases write to.
    const UInt16 first = ReadBigEndian16(good.data() + slot0 + 32);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        short error;
    };
    // Each case damages one thing in a fresh copy of the good file. Some values are only just
    // wrong: 797 scripts for 796 slots, the free entry 41423 that falls between two entries, or a
    // map at 41430 whose 3980 entries would run to 57350, past the bitmap at 57344.
    const std::vector<Case> cases = {
        {"truncated", [](std::string& s) { s.resize(100); }, 5},
        {"truncated header", [](std::string& s) { s.resize(20); }, 5},
        {"101 header pages", [&](std::string& s) { set16(s, 6, 101); }, 3},
        {"no header pages", [&](std::string& s) { set16(s, 6, 0); }, 3},
        {"two header pages claimed", [&](std::string& s) { set16(s, 6, 2); }, 9},
        {"bitmap moved", [&](std::string& s) { set32(s, 18, 57340); }, 9},
        {"slots past the header", [&](std::string& s) { set16(s, 2, 30000); }, 6},
        {"count past capacity", [&](std::string& s) { set16(s, 0, 797); }, 7},
        {"map past the header", [&](std::string& s) { set16(s, 4, 9000); }, 8},
        {"slot table past the map", [&](std::string& s) { set32(s, 10, 41400); }, 10},
        {"map past the bitmap", [&](std::string& s) { set32(s, 14, 41430); }, 10},
        {"free entry outside", [&](std::string& s) { set32(s, 22, 41423); }, 10},
        {"looping free chain",
         [&](std::string& s) {
             // The first free entry is made to name itself as the next, so following the chain
             // without a limit would not end.
             const UInt32 free_entry = ReadBigEndian32(s.data() + 22);
             set16(s, free_entry, UInt16(free_entry));
         },
         10},
        {"looping script chain", [&](std::string& s) { set16(s, first, first); }, 10},
        {"page 0 in a chain", [&](std::string& s) { set16(s, first + 2, 0); }, 10},
        {"page past the count", [&](std::string& s) { set16(s, first + 2, 900); }, 10},
        {"last entry wrong", [&](std::string& s) { set16(s, slot0 + 34, first); }, 10},
        {"negative size", [&](std::string& s) { set32(s, slot0 + 36, 0x80000000u); }, 10},
        {"thumbnail off its place", [&](std::string& s) { set32(s, slot0 + 40, 3 * kPage + 8); },
         10},
        {"looping free thumbnails",
         [&](std::string& s) {
             // The free thumbnail chain starts from the offset at byte 26, and its links are
             // 32-bit offsets, where the map's are 16-bit.
             const UInt32 slot = ReadBigEndian32(s.data() + 26);
             set32(s, slot, slot);
         },
         10},
        {"name too long", [&](std::string& s) { s[slot0] = char(40); }, 10},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.damage(bad);
        WriteWholeFile(file_path, bad);
        gScriptErrors.clear();
        EXPECT_EQ(open_script_file(&spec, 3), nullptr) << c.what;
        EXPECT_EQ(gScriptErrors, (std::vector<short>{c.error})) << c.what;
        // The file is opened for reading and writing, so comparing the whole of it shows that a
        // refused opening changes nothing, and the empty queue shows that no record is left
        // behind.
        EXPECT_EQ(ReadWholeFile(file_path), bad) << c.what;
        EXPECT_TRUE(emptyqueue(&script_files));
    }
    // The undamaged bytes open again at the same path, so the refusals came from the damage and
    // not from the way the files are written here.
    WriteWholeFile(file_path, good);
    file = open_script_file(&spec, 3);
    EXPECT_NE(file, nullptr);
}

}  // namespace
