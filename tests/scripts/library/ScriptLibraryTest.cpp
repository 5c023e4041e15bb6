/*
 * Exercises the script library: listing, finding, sizing and deleting scripts, converting recorded
 * paths, and keeping thumbnails. The fixture starts the script tables on top of the base fixture's
 * library and ends them before the base teardown. It sets session_storage_type to 0, which puts
 * new scripts into resource chunks; the full-disk test sets it to 1 for the rounds that use a
 * script file. Script() supplies named scripts, and the id it returns is what the sizing, deleting
 * and thumbnail calls take.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/palette/ScriptControls.h"
#include "platform/core/MacMemory.h"

namespace {

class Library : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        ASSERT_TRUE(initialize_scripts());
        session_storage_type = 0;
    }
    void TearDown() override {
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // Records a one-token script and then puts the name on its 'RECS' chunk, leaving the id as it
    // was. The name's length goes into a single byte, so it may have at most 255 bytes.
    short Script(const std::string& name) {
        const short id = record_pascal_token(81, "x");
        Str255 p;
        p[0] = UInt8(name.size());
        std::memcpy(p + 1, name.data(), name.size());
        EXPECT_TRUE(name_stream_chunk(library, 'RECS', id, p));
        return id;
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const library_entry& e : library_entries("(background)")) out.push_back(e.name);
        return out;
    }
};

TEST_F(Library, ScriptsAreListedByteByByteAndFoundDeletedAndPlayedByKey) {
    Script("Zoo");
    const short apple = Script("apple");
    const short brush = Script("Brush");
    // Byte values decide the order, so capitals come before small letters: B is 0x42, Z is 0x5A
    // and a is 0x61.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Brush", "Zoo", "apple"}));
    EXPECT_GT(library_script_size(brush), 0);

    ASSERT_TRUE(delete_library_script(brush));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zoo", "apple"}));
    // An id whose script is gone is answered quietly: deleting returns false and the size reads 0.
    EXPECT_FALSE(delete_library_script(brush));
    EXPECT_EQ(library_script_size(brush), 0);

    // The key is the letter after the backslash in the name. Lookup ignores case, so 's' and 'S'
    // each match both scripts, and this one wins because F sorts before S.
    const short lower = Script("Fill\\s");
    Script("Sketch\\S");
    EXPECT_EQ(script_for_key('s'), lower);  // the first in the library's order
    EXPECT_EQ(script_for_key('S'), lower);
    EXPECT_EQ(script_for_key('q'), -1);
    EXPECT_EQ(find_library_entry("apple", "(background)").id, apple);
    EXPECT_EQ(find_library_entry("pear", "(background)").id, -1);
}

TEST_F(Library, RecordedPathsComeBackAsSpecificationsEvenOfFilesNotYetWritten) {
    const std::string path = tmp / "later.txt";
    Str255 recorded;
    recorded[0] = UInt8(path.size());
    std::memcpy(recorded + 1, path.data(), path.size());
    // Rewrites the path in place into the recorded form, which holds no slash. It must still split
    // into folder and name afterwards, although later.txt is never created.
    pathname_to_script(recorded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(recorded + 1), recorded[0]).find('/'),
              std::string::npos);
    FSSpec spec{};
    ASSERT_TRUE(pathname_to_cfs(recorded, &spec));
    EXPECT_EQ(std::string(spec.parentPath), tmp.path());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "later.txt");
}

// A resource library keeps a script's blank thumbnail under the script's id, white and
// big-endian, and deleting the script takes it too.
TEST_F(Library, ABlankThumbnailIsKeptBesideAResourceScriptAndGoesWithIt) {
    const short id = Script("Imported");
    ASSERT_TRUE(save_blank_thumbnail(id));
    ASSERT_TRUE(save_blank_thumbnail(id));  // a second one replaces the first
    Handle h = load_stream_chunk(library, 'SESP', id, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GetHandleSize(h), SInt32(sizeof(script_thumbnail)));
    const auto* b = reinterpret_cast<const UInt8*>(*h);
    // Both 16-bit sizes are read high byte first, so 0x00 0x40 gives 64. The pixels start at byte
    // 8.
    EXPECT_EQ((b[4] << 8) | b[5], 64);
    EXPECT_EQ((b[6] << 8) | b[7], 64);
    EXPECT_EQ(b[8], 0x00);  // opaque
    EXPECT_EQ(b[9], 0xFF);
    EXPECT_EQ(b[sizeof(script_thumbnail) - 1], 0xFF);
    DisposeHandle(h);
    ASSERT_TRUE(delete_library_script(id));
    EXPECT_FALSE(stream_chunk_exists(library, 'SESP', id));
}

// Folders reported through the not_kept service. It is a global because the lambda that fills it
// captures nothing, and it is cleared for each road so that the count covers that road alone.
std::vector<std::string> gNotKept;

// A thumbnail that finds no room on the library's disk is told with the library's folder, in
// each form a library has and from each road a thumbnail takes there; nothing claims it stored.
TEST_F(Library, AThumbnailNotWrittenOnAFullDiskIsToldWithItsLibrarysFolder) {
    enum Road { kImportedIntoResources, kImportedIntoScriptFile, kRecordedIntoScriptFile };
    for (Road road : {kImportedIntoResources, kImportedIntoScriptFile, kRecordedIntoScriptFile}) {
        SCOPED_TRACE(road);
        // Each road gets its own small volume over the test's folder. Whatever was opened on it is
        // closed at the end of the body, before the volume is destroyed.
        SmallFileSystem volume(tmp.path(), "size=512k");
        if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
        ScriptServices s = script_services();
        s.not_kept = [](const std::string& folder) { gNotKept.push_back(folder); };
        install_script_services(&s);
        gNotKept.clear();
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", volume.path().c_str());
        spec.name[0] = 7;
        std::memcpy(spec.name + 1, "Scripts", 7);
        scr_file* file = nullptr;
        short id = -1;
        if (road == kImportedIntoResources) {
            ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'RSRC', 0), noErr);
            FSRef ref;
            const std::string at = volume.path() + "/Scripts";
            ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(at.c_str()), &ref, nullptr), noErr);
            library = FSOpenResFile(&ref, fsRdWrPerm);
            ASSERT_NE(library, kResFileNotOpened);
            SetSessionRsrcid(library);
            id = Script("Imported");
        } else {
            create_script_file(&spec);
            file = open_script_file(&spec, 3);
            ASSERT_NE(file, nullptr);
            SetSessionScriptFile(file);
            session_storage_type = 1;
            id = make_new_script_header(file);
            ASSERT_GE(id, 0);
        }
        // The disk is filled only once the script exists, so the thumbnail is the write that finds
        // no room.
        volume.FillUp();
        if (road == kRecordedIntoScriptFile) {
            session_channel c{};
            c.kind = 1;
            c.file = file;
            c.slot = id;
            save_blank_session_thumbnail(&c, nullptr);
        } else {
            EXPECT_FALSE(save_blank_thumbnail(id));
        }
        // One failed thumbnail gives exactly one report. Both paths are normalized first, so a
        // doubled slash or a "." in either does not matter.
        ASSERT_EQ(gNotKept.size(), 1u);
        EXPECT_EQ(std::filesystem::path(gNotKept[0]).lexically_normal(),
                  std::filesystem::path(volume.path()).lexically_normal());
        if (file) {
            script_thumbnail none{};
            EXPECT_FALSE(load_script_thumbnail(file, id, &none));
            close_script_file(file);
            // Puts the session back on resource storage, so neither the next round nor TearDown
            // meets the closed file.
            SetSessionScriptFile(nullptr);
            session_storage_type = 0;
        } else {
            EXPECT_FALSE(stream_chunk_exists(library, 'SESP', id));
            CloseResFile(library);
        }
    }
}

}  // namespace
