/*
 * Exports workspaces to ZIP archives, imports them again and feeds the importer archives that it
 * has to refuse. The helpers build such archives with libzip or by changing bytes of a finished
 * file, and tree turns a folder into a sorted list of lines, so one comparison shows what was
 * added, lost or changed. Refusals are checked in two ways: by the ArchiveResult returned, and by
 * the folders and the name argument staying as they were. Each test works in its own temporary
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceArchive.h"
#include "tests/support/platform/MappedLibraries.h"
#include "tests/support/platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first. The stream is a temporary that closes at the end of the
// statement, so the file is complete when this returns.
void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Content over 40 bytes is shown as its hash, which keeps failure messages short: the 200000 bytes
// of variant.xml become one number.
std::string tree_text(const std::string& bytes) {
    return bytes.size() > 40 ? std::to_string(std::hash<std::string>()(bytes)) : bytes;
}

// Every path below a folder with its kind and, for files, its bytes.
std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> out;
    // With an error code the walk does not throw; a folder that does not exist gives an empty
    // list.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(folder).string();
        // Links are asked about first, because is_directory follows a link and would report the
        // kind of its target.
        if (it->is_symlink()) out.push_back(rel + " link");
        else if (it->is_directory()) out.push_back(rel + "/");
        else {
            out.push_back(rel + " = " + tree_text(read(it->path().string())));
        }
    }
    // Directory order is unspecified, so lists are comparable only once sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// A name that ends in "/" makes a folder entry, whose data is not used.
struct Stored {
    std::string name;
    std::string data;
    unsigned mode = 0;  // a Unix mode for the entry's attributes, 0 for none
    bool encrypt = false;
};

// An archive written with the entries as given (libzip checks none of their names).
bool make_archive(const std::string& path, const std::vector<Stored>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops whatever the file held, so a test can build several archives at one path.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const Stored& e : entries) {
        zip_int64_t at;
        if (!e.name.empty() && e.name.back() == '/') {
            at = zip_dir_add(z, e.name.c_str(), 0);
        } else {
            // libzip does not copy this buffer and reads it only in zip_close, so the entries must
            // stay alive until then.
            zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
            at = zip_file_add(z, e.name.c_str(), s, 0);
            // Stored without compression, so both sizes in the headers equal the data's length
            // until patch_size changes one.
            if (at >= 0) zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
        }
        // zip_discard frees the archive without writing it; the comma then gives false as the
        // result.
        if (at < 0) return zip_discard(z), false;
        // For the Unix system code the mode lies in the upper 16 bits of the attributes, hence the
        // shift.
        if (e.mode) zip_file_set_external_attributes(z, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX, e.mode << 16);
        if (e.encrypt && zip_file_set_encryption(z, zip_uint64_t(at), ZIP_EM_AES_128, "secret") != 0)
            return zip_discard(z), false;
    }
    // The file is written by zip_close, so its result decides whether there is an archive at all.
    return zip_close(z) == 0;
}

// Replaces every occurrence of one byte string with another of the same length.
void patch(const std::string& path, const std::string& from, const std::string& to) {
    // Both strings must have the same length, since the archive's headers hold offsets and lengths
    // that a shift would break. A name stands in the local header and in the central directory, so
    // the loop changes both.
    std::string bytes = read(path);
    for (size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size())
        bytes.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The stored entry's uncompressed size, in its local and central headers, says `size`.
void patch_size(const std::string& path, uint32_t size) {
    std::string bytes = read(path);
    // ZIP numbers are little-endian: 40 is written as the bytes 28 00 00 00 in hex.
    const auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((size >> (8 * i)) & 0xFF);
    };
    // The uncompressed size lies 22 bytes into a local header and 24 into a central one. The
    // compressed size is left alone, so the two disagree.
    for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4) put(at + 22);
    for (size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4) put(at + 24);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Whether the archives' module (lumivar-archive.so, which holds the link to libzip) is mapped
// into this process.
bool ArchiveModuleMapped() { return LibraryMapped("/lumivar-archive.so"); }

// Taken before any test runs: what linking the program's code loads at start.
const bool kArchiveModuleMappedAtStart = ArchiveModuleMapped();

// A start loads no archive library: the first archive written or read opens the module.
TEST(WorkspaceArchive, TheFirstArchiveOpensTheArchiveModule) {
    // Looks at the value taken before the tests, because an earlier test in the same process may
    // have opened the module by now.
    EXPECT_FALSE(kArchiveModuleMappedAtStart);
    TestTempFolder home;
    write(home.path() + "/Studio/Workspace.xml", "<document/>\n");
    const std::string archive = home.path() + "/Studio.zip";
    ASSERT_EQ(WriteWorkspaceArchive(home.path() + "/Studio", "", archive), ArchiveResult::ok);
    EXPECT_TRUE(ArchiveModuleMapped());
    EXPECT_EQ(CheckWorkspaceArchive(archive), ArchiveResult::ok);
}

TEST(WorkspaceArchive, AnExportedWorkspaceImportsWithTheSameContentAndPreferences) {
    TestTempFolder home;
    const std::string content = home.path() + "/Workspaces/Studio";
    const std::string prefs = home.path() + "/config/Studio";
    write(content + "/Workspace.xml", "<document/>\n");
    write(content + "/Brushes/My Brush/variant.xml", std::string(200000, 'v'));
    // Quotes and a semicolon in a name have to pass through as ordinary characters.
    write(content + "/Odd name; 'quoted' \"too\".txt", "odd");
    // A folder without files needs an entry of its own to come back, and tree lists it.
    fs::create_directories(content + "/Empty Folder");
    write(home.path() + "/outside.txt", "outside");
    // The export leaves links out, so this line is taken off the expected tree below and the file
    // it points to must stay untouched.
    fs::create_symlink(home.path() + "/outside.txt", content + "/Link Out");
    write(prefs + "/Lumivar Settings", "settings");
    write(prefs + "/UserPrefs.xml", "<prefs/>");
    // Of the preferences folder only the settings file and UserPrefs.xml travel along, so this
    // file must be absent after the import.
    write(prefs + "/Other.txt", "not taken");
    const std::string archive = home.path() + "/Studio.pws";
    ASSERT_EQ(WriteWorkspaceArchive(content, prefs, archive), ArchiveResult::ok);
    // A second reader tests the archive where one is installed. The path is put in single quotes
    // for the shell, which holds as long as it contains none itself.
    if (fs::exists("/usr/bin/unzip")) {
        EXPECT_EQ(std::system(("/usr/bin/unzip -tqq '" + archive + "'").c_str()), 0);
    }
    EXPECT_EQ(CheckWorkspaceArchive(archive), ArchiveResult::ok);

    // Studio is taken, so the import is Studio1, then Studio2; preferences go beside them.
    for (const char* expected : {"Studio1", "Studio2"}) {
        // The importer picks the name and returns it here; the same archive imported twice must
        // give two separate workspaces.
        std::string name;
        ASSERT_EQ(ExtractWorkspaceArchive(archive, home.path() + "/Workspaces", home.path() + "/config",
                                          "Studio", name),
                  ArchiveResult::ok);
        EXPECT_EQ(name, expected);
        std::vector<std::string> want = tree(content);
        want.erase(std::remove(want.begin(), want.end(), "Link Out link"), want.end());
        EXPECT_EQ(tree(home.path() + "/Workspaces/" + name), want);
        EXPECT_EQ(tree(home.path() + "/config/" + name),
                  (std::vector<std::string>{"Lumivar Settings = settings", "UserPrefs.xml = <prefs/>"}));
    }
    EXPECT_EQ(read(home.path() + "/outside.txt"), "outside");
}

TEST(WorkspaceArchive, AFailedExportLeavesTheOldFileWhole) {
    TestTempFolder home;
    const std::string archive = home.path() + "/Old.pws";
    write(archive, "the old archive");
    EXPECT_NE(WriteWorkspaceArchive(home.path() + "/No Such Workspace", "", archive), ArchiveResult::ok);
    // A workspace with a file that cannot be read fails on writing.
    write(home.path() + "/W/secret.txt", "x");
    ::chmod((home.path() + "/W/secret.txt").c_str(), 0);
    // A process with root rights can read the file in spite of its mode 0, so the failure is
    // expected only where access denies the reading.
    if (::access((home.path() + "/W/secret.txt").c_str(), R_OK) != 0) {
        EXPECT_NE(WriteWorkspaceArchive(home.path() + "/W", "", archive), ArchiveResult::ok);
    }
    EXPECT_EQ(read(archive), "the old archive");
    EXPECT_EQ(tree(home.path()), (std::vector<std::string>{"Old.pws = the old archive", "W/",
                                                           "W/secret.txt = x"}));
}

// An archive that lists nothing is no workspace: refused, nothing added. A workspace with nothing
// to archive is not exported, and the archive at the target stays as it was; an export that is
// made replaces it, leaving nothing else beside it.
TEST(WorkspaceArchive, NothingIsNeitherImportedNorExported) {
    TestTempFolder home;
    const std::string workspaces = home.path() + "/Workspaces";
    write(workspaces + "/Default/mine.txt", "mine");
    const std::string empty = home.path() + "/Empty.pws";
    // A ZIP end record alone, 4 bytes of signature and 18 zeros, is the smallest archive and lists
    // no entries. The length 4 is given so that the string is built from exactly those bytes.
    write(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_EQ(CheckWorkspaceArchive(empty), ArchiveResult::empty);
    std::string name = "unchanged";
    EXPECT_EQ(ExtractWorkspaceArchive(empty, workspaces, home.path() + "/config", "Empty", name),
              ArchiveResult::empty);
    // A refused import leaves the caller's string as it was.
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(tree(workspaces), (std::vector<std::string>{"Default/", "Default/mine.txt = mine"}));

    const std::string archive = home.path() + "/Old.pws";
    write(archive, "the old archive");
    fs::create_directories(workspaces + "/Bare");
    EXPECT_EQ(WriteWorkspaceArchive(workspaces + "/Bare", "", archive), ArchiveResult::empty);
    EXPECT_EQ(read(archive), "the old archive");
    ASSERT_EQ(WriteWorkspaceArchive(workspaces + "/Default", "", archive), ArchiveResult::ok);
    EXPECT_EQ(CheckWorkspaceArchive(archive), ArchiveResult::ok);
    // Lists the folder itself, so a temporary file left next to the finished archive would show
    // up.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(home.path()))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"Empty.pws", "Old.pws", "Workspaces"}));
}

TEST(WorkspaceArchive, HostileArchivesAreRefusedWholeAndLeaveNothingBehind) {
    // One archive, the result expected for it, and optionally a byte string to replace after
    // writing.
    struct Case {
        const char* why;
        std::vector<Stored> entries;
        ArchiveResult result;
        std::pair<std::string, std::string> patched{};
    };
    const unsigned link = S_IFLNK | 0777, fifo = S_IFIFO | 0644, file = S_IFREG | 0644;
    // The twin entries are written under two names and patched to one afterwards, because
    // zip_file_add without its overwrite flag turns down a name the archive already has. In
    // several cases a good entry comes first, to show that it is not left behind when a later one
    // is refused.
    const std::vector<Case> cases = {
        {"absolute", {{"good.txt", "g"}, {"/tmp/evil.txt", "e"}}, ArchiveResult::unsafe_name},
        {"up", {{"good.txt", "g"}, {"../evil.txt", "e"}}, ArchiveResult::unsafe_name},
        {"up inside", {{"a/../../evil.txt", "e"}}, ArchiveResult::unsafe_name},
        {"dot", {{"./a.txt", "e"}}, ArchiveResult::unsafe_name},
        {"empty part", {{"a//b.txt", "e"}}, ArchiveResult::unsafe_name},
        {"backslash", {{"a\\..\\b.txt", "e"}}, ArchiveResult::unsafe_name},
        {"link", {{"good.txt", "g"}, {"escape", "/etc/passwd", link}}, ArchiveResult::not_plain},
        {"pipe", {{"pipe", "", fifo}}, ArchiveResult::not_plain},
        {"folder said a file", {{"d/", "", file}}, ArchiveResult::not_plain},
        {"encrypted", {{"a.txt", "secret data", 0, true}}, ArchiveResult::encrypted},
        {"same name twice", {{"twinA.txt", "1"}, {"twinB.txt", "2"}}, ArchiveResult::unreadable,
         {"twinB", "twinA"}},
        {"same file and folder", {{"twin", "1"}, {"twin/", ""}}, ArchiveResult::duplicate},
        {"file under a file", {{"a", "1"}, {"a/b", "2"}}, ArchiveResult::cannot_write},
        {"too large", {{"big.txt", std::string(5000, 'b')}}, ArchiveResult::too_large},
        {"too many", {{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}}, ArchiveResult::too_large},
    };
    // Limits this low let small archives go past them: four entries against 3, and 5000 bytes
    // against 4096.
    ArchiveLimits limits;
    limits.entries = 3;
    limits.entry_bytes = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestTempFolder home;
        const std::string workspaces = home.path() + "/Workspaces";
        write(workspaces + "/Default/mine.txt", "mine");
        const std::string archive = home.path() + "/Evil.pws";
        ASSERT_TRUE(make_archive(archive, c.entries));
        if (!c.patched.first.empty()) patch(archive, c.patched.first, c.patched.second);
        std::string name = "unchanged";
        EXPECT_EQ(ExtractWorkspaceArchive(archive, workspaces, home.path() + "/config", "Evil", name,
                                          limits),
                  c.result);
        EXPECT_EQ(name, "unchanged");
        // Compares everything below the temporary home, so a half-made workspace, a preferences
        // folder or a file written one level too high would all appear. The archive is shown by
        // its hash.
        EXPECT_EQ(tree(home.path()), (std::vector<std::string>{"Evil.pws = " + tree_text(read(archive)),
                                                               "Workspaces/", "Workspaces/Default/",
                                                               "Workspaces/Default/mine.txt = mine"}));
    }
}

TEST(WorkspaceArchive, NoLengthTheArchiveGivesIsTrusted) {
    TestTempFolder home;
    const std::string workspaces = home.path() + "/Workspaces";
    fs::create_directories(workspaces);
    const std::string archive = home.path() + "/Lies.pws";
    std::string name;
    // Not an archive, a cut one, and one whose entry is longer or shorter than it says.
    write(archive, "PK\x03\x04 not really");
    EXPECT_EQ(ExtractWorkspaceArchive(archive, workspaces, "", "Lies", name), ArchiveResult::unreadable);
    ASSERT_TRUE(make_archive(archive, {{"a.txt", "hello, world"}}));
    const std::string whole = read(archive);
    // The central directory stands at a ZIP's end, so the first half has lost it.
    write(archive, whole.substr(0, whole.size() / 2));
    EXPECT_EQ(ExtractWorkspaceArchive(archive, workspaces, "", "Lies", name), ArchiveResult::unreadable);
    // The entry holds 12 bytes, so 5 says too little and 40 too much. Which error comes back is
    // left open; it just must not be ok.
    for (uint32_t said : {5u, 40u}) {
        // Built anew in each round, so that each size is patched into an unchanged archive.
        ASSERT_TRUE(make_archive(archive, {{"a.txt", "hello, world"}}));
        patch_size(archive, said);
        EXPECT_NE(ExtractWorkspaceArchive(archive, workspaces, "", "Lies", name), ArchiveResult::ok);
    }
    // Never through a link to an archive.
    ASSERT_TRUE(make_archive(archive, {{"a.txt", "fine"}}));
    // The archive behind the link is a good one, as the last import of this test shows, so the
    // refusal is due to the link alone.
    fs::create_symlink(archive, home.path() + "/Via Link.pws");
    EXPECT_EQ(ExtractWorkspaceArchive(home.path() + "/Via Link.pws", workspaces, "", "Via", name),
              ArchiveResult::unreadable);
    // Checked after all the refused imports together: none of them left anything in the folder.
    EXPECT_TRUE(fs::is_empty(workspaces));
    // And the fine one lands whole.
    ASSERT_EQ(ExtractWorkspaceArchive(archive, workspaces, "", "Lies", name), ArchiveResult::ok);
    EXPECT_EQ(tree(workspaces), (std::vector<std::string>{"Lies/", "Lies/a.txt = fine"}));
}

TEST(WorkspaceArchive, ANameIsTakenOnlyWhenNothingHoldsItAndNeverPastTheLast) {
    TestTempFolder home;
    const std::string workspaces = home.path() + "/Workspaces";
    fs::create_directories(workspaces + "/Studio");
    // Studio is held by a folder and Studio1 by a file, and either kind blocks a name, so Studio2
    // is the first one free.
    write(workspaces + "/Studio1", "a file holds the name too");
    EXPECT_EQ(FreeWorkspaceName(workspaces, "Studio"), "Studio2");
    EXPECT_EQ(FreeWorkspaceName(workspaces, "Fresh"), "Fresh");
    // A name with a leading dot gives an empty string, the same answer as when no name is left.
    EXPECT_EQ(FreeWorkspaceName(workspaces, ".hidden"), "");
    // Makes Full1 to Full998; with the plain Full that is 999 names taken, after which no further
    // number is tried.
    for (int i = 1; i < 999; ++i) fs::create_directories(workspaces + "/Full" + std::to_string(i));
    fs::create_directories(workspaces + "/Full");
    EXPECT_EQ(FreeWorkspaceName(workspaces, "Full"), "");
    const std::string archive = home.path() + "/Full.pws";
    ASSERT_TRUE(make_archive(archive, {{"a.txt", "x"}}));
    std::string name;
    // The archive itself is good, so the import fails for want of a name and nothing else.
    EXPECT_EQ(ExtractWorkspaceArchive(archive, workspaces, "", "Full", name), ArchiveResult::no_free_name);
}

}  // namespace
