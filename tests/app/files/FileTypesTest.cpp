/*
 * Checks the mapping between file extensions and four-character types in both directions, the
 * shortening of long save names, and the saving of a remembered folder. The mapping tests work
 * through the shared table wp_mac_map, while the save-name test compares strings alone. The last
 * test needs a real temporary folder, because a saved directory is turned back into a live volume
 * number and an existing path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/files/FileTypes.h"
#include "core/KVStringUTF8.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Volumes.h"
#include "tests/support/platform/TempFolder.h"

namespace {
// The type is passed in and out: start goes in as the type already known, and comes back unchanged
// when the extension decides nothing, as 'abcd' does for page.unknown.
OSType TypeOf(const char* name, OSType start = 0) {
    Str255 p;
    c2pstrcpy(p, name);
    GetFileTypeFromExt(p, &start);
    return start;
}
}  // namespace

TEST(FileTypes, ExtensionsGiveTypesInTableOrder) {
    struct Case {
        const char* name;
        OSType start, type;
    } cases[] = {
        {"Portrait.tif", 0, 'TIFF'},       {"Portrait.TIFF", 0, 'TIFF'},
        {"Brushes.looks", 0, 'FSBL'},      {"photo.jpeg", 0, 'JPEG'},
        {"shot.png", 'PNGf', 'PNGf'},      {"shot.jpg", 'PNGf', 'PNGf'},  // a table type stays
        {"shot.jpg", 'XXXX', 'JPEG'},      {"a.", 0, 0},
        {"ab", 0, 0},                      {"noextension", 0, 0},
        {"archive.tar.riff", 0, 'RIFF'},   {"x.qsrimage", 0, 'QSR '},
        {"page.unknown", 'abcd', 'abcd'},
    };
    for (const Case& c : cases) EXPECT_EQ(TypeOf(c.name, c.start), c.type) << c.name;
    // An extension of 70 letters must be handled like an unknown one, leaving the type at 0.
    EXPECT_EQ(TypeOf(("x." + std::string(70, 'a')).c_str()), 0u);

    OSType t = 0;
    GetFileTypeFromExt(TKVStringUTF8("Layers.Selections"), &t);
    EXPECT_EQ(t, OSType('FSPF'));
    FSRef ref{};
    // The folder has an extension too, so this passes only if the type comes from the last part of
    // the path: gif, not png.
    std::strcpy(ref.path, "/some/folder.png/picture.gif");
    t = 0;
    GetFileTypeFromExt(&ref, &t);
    EXPECT_EQ(t, OSType('GIFf'));
}

TEST(FileTypes, TypesGiveTheirExtensions) {
    EXPECT_STREQ(GetExtFromFileType('RIFF', true), "RIFF");
    EXPECT_STREQ(GetExtFromFileType('RIFF', false), "RIF");
    // A type can be in the table and still have an empty extension; a null pointer means the type
    // was not found, so callers must tell the two apart.
    EXPECT_STREQ(GetExtFromFileType('PNGf', true), "");
    EXPECT_EQ(GetExtFromFileType('none', false), nullptr);
    int entries = 0;
    // The table ends at an entry whose type is 0, which the count leaves out.
    for (const FileTypeEntry* e = wp_mac_map; e->type; ++e) ++entries;
    EXPECT_EQ(entries, 57);
    // The other movie files are movies by their extension; a movie's own stays MOV.
    for (const char* movie : {"clip.mp4", "clip.WEBM", "clip.m4v", "clip.mkv", "clip.mov"})
        EXPECT_EQ(TypeOf(movie), OSType('MooV')) << movie;
    EXPECT_STREQ(GetExtFromFileType('MooV', false), "MOV");
}

TEST(FileTypes, LongSaveNamesKeepTheirExtension) {
    const std::string jpeg = std::string(35, 'n') + ".jpeg";
    const std::string cut = limit_save_name(jpeg);
    // The name has 35 + 5 = 40 characters; with a limit of 31, the five of ".jpeg" stay and 31 - 5
    // = 26 are left for the stem.
    EXPECT_EQ(cut, std::string(26, 'n') + ".jpeg");
    const std::string early = std::string(10, 'a') + "." + std::string(29, 'b');
    EXPECT_EQ(limit_save_name(early), early.substr(0, 31));
    EXPECT_EQ(limit_save_name(std::string(40, 'z')), std::string(31, 'z'));
    EXPECT_EQ(limit_save_name("short.png"), "short.png");
    // An extension longer than the whole limit cannot be kept: the name's start is.
    const std::string longExtension = std::string(20, 'c') + "." + std::string(79, 'd');
    EXPECT_EQ(limit_save_name(longExtension), longExtension.substr(0, 31));
    // Characters, not bytes, are counted and never split.
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xC3\xA9";
    // Each é takes two bytes in UTF-8, so 31 characters kept make 62 bytes.
    EXPECT_EQ(limit_save_name(wide).size(), 62u);
}

TEST(FileTypes, RememberedFoldersSurviveAsVolumeNameAndPath) {
    TestTempFolder folder;
    FSVolumeRefNum vol = 0;
    ASSERT_EQ(FSVolumeOfPath(folder.path().c_str(), &vol), noErr);
    FSSpec spec{};
    std::strcpy(spec.parentPath, folder.path().c_str());
    spec.vRefNum = vol;
    spec.parID = 77;
    SFDirectory dir;
    remember_directory(&dir, spec);
    // The volume number is held negated in SFDirectory, so code reading it must turn the sign
    // back.
    EXPECT_EQ(dir.negVRefNum, -vol);
    SavedDirectory saved;
    const long stored = put_saved_directory(&dir, &saved);
    if (saved.volumeName[0] == 0) GTEST_SKIP() << "volume name too long to store";
    EXPECT_EQ(stored, 77);
    // volumeName is a Pascal string: byte 0 is the length, so indexing by it gives the last
    // character, the colon.
    EXPECT_EQ(saved.volumeName[saved.volumeName[0]], ':');
    SFDirectory back;
    EXPECT_EQ(get_saved_directory(&back, &saved), noErr);
    EXPECT_EQ(back.negVRefNum, -vol);
    EXPECT_STREQ(back.path, folder.path().c_str());

    SavedDirectory gone = saved;
    std::strcpy(gone.path, (folder.path() + "/missing").c_str());
    EXPECT_NE(get_saved_directory(&back, &gone), noErr);
    // back still held the good volume from the call before, so a failed lookup must clear it and
    // not merely return an error.
    EXPECT_EQ(back.negVRefNum, 0);
    SavedDirectory empty;
    // Nothing saved is not an error.
    EXPECT_EQ(get_saved_directory(&back, &empty), noErr);
    SFDirectory none;
    EXPECT_EQ(put_saved_directory(&none, &saved), 0);
    // saved held a real volume name until here; storing an unset directory has to wipe it.
    EXPECT_EQ(saved.volumeName[0], 0);
}
