/*
 * Checks copying, removing and renaming of library items by their effect on real files, for
 * resource libraries first and script files after. Each test makes its libraries through the
 * fixture, calls one operation and reads the records back to compare ids, names and bytes. An item
 * may be spread over several records: continuations are tied to it by consecutive ids, pictures
 * and icons by name. The refusal cases also check that the files still hold what they held before.
 */
#include "materials/LibraryItems.h"

#include <gtest/gtest.h>

#include "tests/materials/LibraryFixture.h"

namespace {

// The parameter accepts an array of exactly five chars, four and the terminator, so a literal of
// another length does not compile.
constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }

using Ids = std::vector<std::pair<short, std::string>>;

class LibraryItems : public LibraryFiles {};

// Resource form --------------------------------------------------------------------------------

// A selector takes each icon for its own and disposes of it when filled again. An icon not yet
// written (its write left for later, or failed) stays the file's: the selector gets a copy, and
// the file writes its own later.
TEST_F(LibraryItems, AnIconIsHandedOutForTheCallerToOwnWhetherOrNotItIsWritten) {
    const short file = Library("icons.gradients", T("FSGZ"));
    Add(file, T("FSRI"), 3, "Written", PictureBlock(2, 2, 0x112233));
    const short saved = CurResFile();
    // The picture call below takes no file, so the library has to be the current resource file.
    UseResFile(file);
    const std::vector<UInt8> block = PictureBlock(2, 2, 0x445566);
    Handle unwritten = NewHandle(Size(block.size()));
    ASSERT_TRUE(unwritten);
    std::memcpy(*unwritten, block.data(), block.size());
    // Added but not written: the resource map still refers to this very handle. If the selector
    // were given it and disposed of it, the second fill and the update below would work on freed
    // memory.
    AddResource(unwritten, T("FSRI"), 4, Pascal("Unwritten").data());
    ASSERT_EQ(ResError(), noErr);
    const std::vector<std::pair<std::string, UInt32>> icons = {{"Written", 0x112233},
                                                                {"Unwritten", 0x445566}};
    // The second fill asks for the same icons after the first one's handles were disposed of,
    // which works only if each handle was the caller's own.
    for (int fill = 0; fill < 2; ++fill)
        for (SInt16 index = 1; index <= 2; ++index) {
            Str255 name{0};
            Handle icon = detached_picture_at(T("FSRI"), index, name);
            ASSERT_TRUE(icon) << "fill " << fill << ", icon " << index;
            const std::string got(reinterpret_cast<const char*>(name + 1), name[0]);
            const auto& want = icons[size_t(index - 1)];
            EXPECT_EQ(got, want.first);
            EXPECT_EQ(std::vector<UInt8>(reinterpret_cast<UInt8*>(*icon),
                                         reinterpret_cast<UInt8*>(*icon) + GetHandleSize(icon)),
                      PictureBlock(2, 2, want.second))
                << got << ", fill " << fill;
            DisposeHandle(icon);
        }
    // The icon with id 4 reaches the disk here at the latest. The file is then closed and opened
    // again for reading, so the last check sees the stored bytes and not a handle left in memory.
    UpdateResFile(file);
    UseResFile(saved);
    CloseResFile(file);
    const std::string path = tmp / "icons.gradients";
    FSRef ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    const short again = FSOpenResFile(&ref, fsRdPerm);
    ASSERT_NE(again, kResFileNotOpened);
    EXPECT_EQ(Bytes(again, T("FSRI"), 4), PictureBlock(2, 2, 0x445566));
}

// The highest id in the destination is 12, so the look with id 5 becomes 13 and its continuations
// 6 and 7 become 14 and 15. Id 8 is absent, which ends the run, so the record with id 9 is left
// behind.
TEST_F(LibraryItems, ALookCopiesAboveTheHighestIdWithItsContinuationsAndPicture) {
    const short from = Library("from.looks", T("FSBL")), to = Library("to.looks", T("FSBL"));
    Add(from, T("BLKS"), 5, "Chalky", {1, 2, 3});
    Add(from, T("BLKC"), 6, "", {6});
    Add(from, T("BLKC"), 7, "", {7});
    Add(from, T("BLKC"), 9, "", {9});  // after a gap: another item's
    Add(from, T("PIKT"), 300, "Chalky", PictureBlock(2, 2, 0x123456));
    Add(to, T("BLKS"), 12, "Other", {0});
    ASSERT_TRUE(copy_item(from, to, kLooksLibrary, T("BLKS"), Pascal("Chalky").data()));
    EXPECT_EQ(Records(to, T("BLKS")), (Ids{{12, "Other"}, {13, "Chalky"}}));
    EXPECT_EQ(Records(to, T("BLKC")), (Ids{{14, ""}, {15, ""}}));
    EXPECT_EQ(Bytes(to, T("BLKC"), 15), std::vector<UInt8>({7}));
    // The picture has id 300 while its look has id 5; the shared name links them. Its new id is
    // not checked, just that one picture arrived under that name.
    ASSERT_EQ(Records(to, T("PIKT")).size(), 1u);
    EXPECT_EQ(Records(to, T("PIKT"))[0].second, "Chalky");
    // The source is never changed.
    EXPECT_EQ(Records(from, T("BLKC")).size(), 3u);
}

// The two files use different ids for "Dawn", 3 and 40, and different bytes. The result must have
// the destination's id with the source's data, for both the gradient and its icon, and no second
// record of either type.
TEST_F(LibraryItems, ACopyOverAnItemOfTheSameNameKeepsItsIdAndCarriesTheIcon) {
    const short from = Library("from.gradients", T("FSGZ")), to = Library("to.gradients", T("FSGZ"));
    Add(from, T("FSRA"), 3, "Dawn", {1, 1});
    Add(from, T("FSRI"), 3, "Dawn", PictureBlock(30, 30, 0xFF0000));
    Add(to, T("FSRA"), 40, "Dawn", {9, 9});
    Add(to, T("FSRI"), 40, "Dawn", PictureBlock(30, 30, 0x00FF00));
    ASSERT_TRUE(copy_item(from, to, kGradientLibrary, T("FSRA"), Pascal("Dawn").data()));
    EXPECT_EQ(Records(to, T("FSRA")), (Ids{{40, "Dawn"}}));
    EXPECT_EQ(Bytes(to, T("FSRA"), 40), std::vector<UInt8>({1, 1}));
    EXPECT_EQ(Records(to, T("FSRI")), (Ids{{40, "Dawn"}}));
    EXPECT_EQ(Bytes(to, T("FSRI"), 40), PictureBlock(30, 30, 0xFF0000));
}

// The old item stays until the new one is written: a missing source or a destination that
// cannot be written leaves it as it was.
TEST_F(LibraryItems, AFailedCopyLeavesTheDestinationsItemInPlace) {
    const short from = Library("from.papers", T("FSPP")), to = Library("to.papers", T("FSPP"));
    Add(to, T("FSPG"), 7, "Rough", {5});
    // The source has no records yet, so the copy fails for want of an item. The record "Rough" is
    // added to it only for the second half of the test.
    EXPECT_FALSE(copy_item(from, to, kPaperLibrary, T("FSPG"), Pascal("Rough").data()));
    EXPECT_EQ(Records(to, T("FSPG")), (Ids{{7, "Rough"}}));

    Add(from, T("FSPG"), 2, "Rough", {6});
    const std::string read_only = tmp / "to.papers";
    // The library is closed and opened again for reading only. From here on its file number is the
    // one in locked, not the one in to.
    CloseResFile(to);
    FSRef ref;
    FSPathMakeRef(reinterpret_cast<const UInt8*>(read_only.c_str()), &ref, nullptr);
    const short saved = CurResFile();
    const short locked = FSOpenResFile(&ref, fsRdPerm);
    UseResFile(saved);
    EXPECT_FALSE(copy_item(from, locked, kPaperLibrary, T("FSPG"), Pascal("Rough").data()));
    EXPECT_EQ(Records(locked, T("FSPG")), (Ids{{7, "Rough"}}));
    EXPECT_EQ(Bytes(locked, T("FSPG"), 7), std::vector<UInt8>({5}));
    // Copying within one file, or into none, does nothing.
    EXPECT_FALSE(copy_item(from, from, kPaperLibrary, T("FSPG"), Pascal("Rough").data()));
    // A file number of -1 means no open resource file.
    EXPECT_FALSE(copy_item(from, -1, kPaperLibrary, T("FSPG"), Pascal("Rough").data()));
}

TEST_F(LibraryItems, HighWaterMarksStartAtOneForLooksAndZeroOtherwise) {
    const short file = Library("marks", T("FSBL"));
    const short saved = CurResFile();
    // The mark is taken from the current resource file, as the call names none.
    UseResFile(file);
    EXPECT_EQ(high_water_mark(T("BLKS"), T("BLKC")), 1);
    EXPECT_EQ(high_water_mark(T("RECS"), T("RECC")), 0);
    UseResFile(saved);
    Add(file, T("RECC"), 8, "", {});
    UseResFile(file);
    // The only record is a continuation with id 8, and the mark is 9, one past it. The second type
    // therefore counts even when the first has no records.
    EXPECT_EQ(high_water_mark(T("RECS"), T("RECC")), 9);
    UseResFile(saved);
}

TEST_F(LibraryItems, RemovingTakesTheCompanionsAndRefusesTheSettingsDefaultGradient) {
    const short looks = Library("del.looks", T("FSBL"));
    Add(looks, T("BLKS"), 4, "Wet", {1});
    Add(looks, T("BLKC"), 5, "", {2});
    Add(looks, T("BLKC"), 7, "", {3});
    Add(looks, T("PIKT"), 200, "Wet", PictureBlock(1, 1, 0));
    Add(looks, T("PICT"), 201, "Wet", {0, 0});
    // The look has id 4, so continuation 5 goes with it, and the absent id 6 ends the run before
    // 7. The two pictures, ids 200 and 201, are found by the name "Wet".
    EXPECT_TRUE(delete_item(looks, kLooksLibrary, T("BLKS"), Pascal("Wet").data()));
    EXPECT_TRUE(Records(looks, T("BLKS")).empty());
    EXPECT_EQ(Records(looks, T("BLKC")), (Ids{{7, ""}}));  // past the gap: not its own
    EXPECT_TRUE(Records(looks, T("PIKT")).empty());
    EXPECT_TRUE(Records(looks, T("PICT")).empty());
    // An item that is not there leaves the file as it is.
    EXPECT_TRUE(delete_item(looks, kLooksLibrary, T("BLKS"), Pascal("Gone").data()));
    // Removing a name that is not there reports success, yet the leftover continuation must
    // survive it.
    EXPECT_EQ(Records(looks, T("BLKC")).size(), 1u);

    const short settings = Library("settings", T("RSRC"));
    Str255 fixed{0};
    // The protected name is read from the program's own string list, so the test follows the
    // resources instead of a literal. GetIndString leaves an empty string when there is no such
    // entry, which the assertion below catches.
    GetIndString(fixed, 1, 339);
    ASSERT_GT(fixed[0], 0);
    const std::string name(reinterpret_cast<const char*>(fixed + 1), fixed[0]);
    Add(settings, T("FSRA"), 1, name, {1});
    const short other = Library("other.gradients", T("FSGZ"));
    Add(other, T("FSRA"), 1, name, {1});
    // The settings file is made known only for this part. The other library holds the same
    // gradient under the same name and id, so the refusal can come only from which file is asked.
    services.settings_file = [settings] { return settings; };
    install_library_services(&services);
    EXPECT_FALSE(delete_item(settings, kGradientLibrary, T("FSRA"), fixed));
    EXPECT_EQ(Records(settings, T("FSRA")).size(), 1u);
    EXPECT_TRUE(delete_item(other, kGradientLibrary, T("FSRA"), fixed));
    EXPECT_TRUE(Records(other, T("FSRA")).empty());
}

// The paper has id 1 and its icon id 9, so the icon can follow the rename only by name. Both
// refusals, a name in use and an item not there, must leave the two names as they were.
TEST_F(LibraryItems, RenamingMovesTheCompanionsByNameAndRefusesATakenName) {
    const short papers = Library("names.papers", T("FSPP"));
    Add(papers, T("FSPG"), 1, "Old", {1});
    Add(papers, T("FSPI"), 9, "Old", PictureBlock(1, 1, 0));
    Add(papers, T("FSPG"), 2, "Taken", {2});
    EXPECT_TRUE(change_item_name(papers, kPaperLibrary, T("FSPG"), Pascal("Old").data(), Pascal("New").data()));
    EXPECT_EQ(Records(papers, T("FSPG")), (Ids{{1, "New"}, {2, "Taken"}}));
    EXPECT_EQ(Records(papers, T("FSPI")), (Ids{{9, "New"}}));
    EXPECT_FALSE(change_item_name(papers, kPaperLibrary, T("FSPG"), Pascal("New").data(), Pascal("Taken").data()));
    EXPECT_FALSE(change_item_name(papers, kPaperLibrary, T("FSPG"), Pascal("Gone").data(), Pascal("X").data()));
    EXPECT_EQ(Records(papers, T("FSPG")), (Ids{{1, "New"}, {2, "Taken"}}));
}

// Script files ---------------------------------------------------------------------------------

TEST_F(LibraryItems, AScriptCopyReplacesTheOneOfItsNameAfterItIsWritten) {
    scr_file* from = ScriptFile("from.scripts");
    scr_file* to = ScriptFile("to.scripts");
    // At 70000 bytes the script is longer than a 16-bit length can express. Byte i is i * 7 modulo
    // 256, so byte 37 is 259 - 256 = 3; the pattern repeats only every 256 bytes, and a shift by
    // fewer would show.
    std::vector<UInt8> long_script(70000);
    for (size_t i = 0; i < long_script.size(); ++i) long_script[i] = UInt8(i * 7);
    Script(from, "Sketch", long_script);
    Script(to, "Sketch", {1, 2, 3});
    Script(to, "Keep", {4});
    EXPECT_GE(sc_copy_item(from, to, Pascal("Sketch").data()), 0);
    EXPECT_EQ(ScriptBytes(to, "Sketch"), long_script);
    // Two scripts, not three: the copied "Sketch" took the place of the short one, and "Keep" was
    // left alone.
    EXPECT_EQ(get_number_scripts(to), 2);
    EXPECT_EQ(ScriptBytes(to, "Keep"), std::vector<UInt8>({4}));
    // A missing script copies nothing.
    EXPECT_LT(sc_copy_item(from, to, Pascal("Nothing").data()), 0);
    EXPECT_EQ(get_number_scripts(to), 2);
}

// After the first rename the file holds "C" and "B", so renaming "C" to "B" is refused. Removing
// "C" then leaves one script.
TEST_F(LibraryItems, ScriptsAreRenamedAndRemovedByName) {
    scr_file* file = ScriptFile("ops.scripts");
    Script(file, "A", {1});
    Script(file, "B", {2});
    EXPECT_TRUE(change_data_sc_item_name(file, Pascal("A").data(), Pascal("C").data()));
    EXPECT_EQ(ScriptBytes(file, "C"), std::vector<UInt8>({1}));
    EXPECT_FALSE(change_data_sc_item_name(file, Pascal("C").data(), Pascal("B").data()));
    EXPECT_FALSE(change_data_sc_item_name(file, Pascal("Gone").data(), Pascal("D").data()));
    EXPECT_TRUE(sc_delete_item(file, Pascal("C").data()));
    EXPECT_TRUE(ScriptBytes(file, "C").empty());
    EXPECT_EQ(get_number_scripts(file), 1);
}

}  // namespace
