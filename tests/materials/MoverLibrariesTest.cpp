/*
 * Runs the mover's copy, rename and remove calls over the ways a library can be stored: resource
 * file, script file and portfolio container. Make writes a closed library of a kind, Open opens it
 * through the mover, and Listed gives its item names for comparison. The same expectations run
 * over a table of kinds, so the forms must behave alike. A last test covers a pair of containers
 * that the caller opened and still has to close.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "materials/MoverLibraries.h"
#include "materials/PortfolioFile.h"
#include "scripts/channels/SessionChannels.h"
#include "tests/materials/LibraryFixture.h"

namespace {

constexpr OSType T(const char (&s)[5]) { return FOUR_CHAR_CODE(s); }
using Names = std::vector<std::string>;

// Adds mover libraries to the fixture. The script storage setting is a global that tests change
// for each kind, so it is saved after the base setup and put back in TearDown.
class MoverLibraries : public LibraryFiles {
protected:
    void SetUp() override {
        LibraryFiles::SetUp();
        saved_storage = session_storage_type;
    }
    void TearDown() override {
        // The mover's libraries are closed before the base class closes whatever script and
        // resource files are left; the other order would have the mover closing files already
        // closed.
        for (MoverLibrary& l : opened) close_mover_library(l);
        session_storage_type = saved_storage;
        LibraryFiles::TearDown();
    }
    // A library of the kind at the path holding the named items, closed again.
    void Make(short kind, const std::string& path, const Names& items) {
        // The resource and script helpers take a bare name and place it in the temporary folder
        // themselves, so the path must lie directly in that folder. The portfolio branch uses the
        // path as given.
        switch (mover_form(kind)) {
            case LibraryForm::Resource: {
                const short file =
                    Library(path.substr(path.rfind('/') + 1), get_library_ostype(kind));
                // An item and its picture share one id, which goes up only after the second Add.
                // For "Alpha" and "Beta" the ids are 128 and 129, and the items' bytes are 128, 2,
                // 3 and 129, 2, 3.
                short id = 128;
                for (const std::string& n : items) {
                    Add(file, get_library_mover_ostype(kind), id, n, {UInt8(id), 2, 3});
                    Add(file, T("FSWI"), id++, n, PictureBlock(2, 2, 0x112233));
                }
                CloseResFile(file);
                break;
            }
            case LibraryForm::Script: {
                scr_file* f = ScriptFile(path.substr(path.rfind('/') + 1));
                // The last byte comes from the name, so "Alpha" holds 1, 2, 65 and scripts with
                // different initials differ.
                for (const std::string& n : items) Script(f, n, {1, 2, UInt8(n[0])});
                close_script_file(f);
                break;
            }
            case LibraryForm::Portfolio: {
                ASSERT_TRUE(create_port_file(path, get_library_ostype(kind)));
                portfolio_port* port = open_port_file(path);
                ASSERT_TRUE(port);
                for (const std::string& n : items) PortfolioItem(port, n);
                close_port_file(port);
                break;
            }
        }
    }
    // The reference points into the opened vector and is lost if a later Open makes the vector
    // grow. Tests that hold two libraries at once reserve room beforehand. A library that fails to
    // open is still returned, with the test marked failed.
    MoverLibrary& Open(short kind, const std::string& path) {
        opened.emplace_back();
        EXPECT_TRUE(open_mover_library(kind, path, opened.back())) << path;
        return opened.back();
    }
    // Sorted, so that comparisons do not depend on the order in which a storage form lists its
    // items.
    static Names Listed(short kind, const MoverLibrary& l) {
        Names n = library_item_names(mover_library_source(kind, l));
        std::sort(n.begin(), n.end());
        return n;
    }
    static std::vector<char> FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
    }

    short saved_storage = 0;
    std::vector<MoverLibrary> opened;
};

struct FormCase {
    const char* what;
    short kind;
    short storage;  // the script storage setting
};
// The kinds stand for the three storage forms, with two of them kept in containers. Only the
// script row sets the storage setting to 1.
const FormCase kForms[] = {
    {"weaves in resource files", kWeaveLibrary, 0},
    {"scripts in script files", kScriptLibrary, 1},
    {"image portfolio containers", kImagePortfolioLibrary, 0},
    {"pattern containers", kPatternLibrary, 0},
};

// Each storage form: an item copied across, renamed and removed there, the source unchanged.
TEST_F(MoverLibraries, EveryFormCopiesRenamesAndRemovesItems) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.what);
        session_storage_type = c.storage;
        // Keeps the reference from the first Open valid while the second one appends.
        opened.reserve(8);
        const std::string from_path = tmp / (std::string(c.what) + " from"),
                          to_path = tmp / (std::string(c.what) + " to");
        Make(c.kind, from_path, {"Alpha", "Beta"});
        Make(c.kind, to_path, {"Gamma"});
        MoverLibrary& from = Open(c.kind, from_path);
        MoverLibrary& to = Open(c.kind, to_path);
        ASSERT_EQ(from.form, mover_form(c.kind));
        EXPECT_TRUE(from.owned);
        EXPECT_EQ(mover_library_name(from), std::string(c.what) + " from");
        EXPECT_EQ(Listed(c.kind, from), (Names{"Alpha", "Beta"}));
        EXPECT_FALSE(same_mover_library(from, to));

        // The destination goes from "Gamma" to "Alpha" and "Gamma", then to "Gamma" and "Zeta",
        // and back to "Gamma". The refused calls in between must not disturb that sequence.
        EXPECT_EQ(copy_mover_item(c.kind, from, to, "Alpha"), MoverResult::Done);
        EXPECT_EQ(Listed(c.kind, to), (Names{"Alpha", "Gamma"}));
        EXPECT_EQ(copy_mover_item(c.kind, from, to, "Missing"), MoverResult::Refused);
        EXPECT_EQ(rename_mover_item(c.kind, to, "Alpha", "Gamma"), MoverResult::Refused)
            << "a name in use";
        EXPECT_EQ(rename_mover_item(c.kind, to, "Alpha", "Zeta"), MoverResult::Done);
        EXPECT_EQ(Listed(c.kind, to), (Names{"Gamma", "Zeta"}));
        EXPECT_EQ(remove_mover_item(c.kind, to, "Zeta"), MoverResult::Done);
        EXPECT_EQ(Listed(c.kind, to), (Names{"Gamma"}));
        EXPECT_EQ(Listed(c.kind, from), (Names{"Alpha", "Beta"}));
        // Copying within one library does nothing.
        EXPECT_EQ(copy_mover_item(c.kind, from, from, "Alpha"), MoverResult::Refused);
        // Each kind's libraries are closed before the next pass changes the storage setting.
        // Clearing the vector also keeps TearDown from closing them a second time.
        for (MoverLibrary& l : opened) close_mover_library(l);
        opened.clear();
    }
}

// A library that cannot be written refuses a copy, a rename and a removal before touching
// either library.
TEST_F(MoverLibraries, AReadOnlyLibraryChangesNeitherLibrary) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.what);
        session_storage_type = c.storage;
        opened.reserve(8);
        const std::string from_path = tmp / (std::string(c.what) + " src"),
                          to_path = tmp / (std::string(c.what) + " locked");
        Make(c.kind, from_path, {"Alpha"});
        Make(c.kind, to_path, {"Gamma"});
        // The library is filled first and locked afterwards, since Make has to write to it.
        ASSERT_EQ(chmod(to_path.c_str(), 0444), 0);
        // Whole files are compared, taken before opening and again after closing, so that a change
        // made merely by opening or closing would be found as well.
        const std::vector<char> from_before = FileBytes(from_path), to_before = FileBytes(to_path);
        MoverLibrary& from = Open(c.kind, from_path);
        MoverLibrary& to = Open(c.kind, to_path);
        EXPECT_FALSE(mover_library_writable(to));
        EXPECT_TRUE(mover_library_writable(from));
        EXPECT_EQ(copy_mover_item(c.kind, from, to, "Alpha"), MoverResult::ReadOnly);
        EXPECT_EQ(rename_mover_item(c.kind, to, "Gamma", "Zeta"), MoverResult::ReadOnly);
        EXPECT_EQ(remove_mover_item(c.kind, to, "Gamma"), MoverResult::ReadOnly);
        EXPECT_EQ(Listed(c.kind, to), (Names{"Gamma"}));
        for (MoverLibrary& l : opened) close_mover_library(l);
        opened.clear();
        EXPECT_EQ(FileBytes(from_path), from_before);
        EXPECT_EQ(FileBytes(to_path), to_before);
        chmod(to_path.c_str(), 0644);
    }
}

// The program's pair of pattern libraries: the second one's items listed after the first's,
// copied from either, and never removed through the first.
TEST_F(MoverLibraries, TheProgramsPairListsBothAndRemovesOnlyFromTheFirst) {
    // "Mine" is in both files of the pair and "Shipped" only in the second, which lets the test
    // tell the two apart.
    const std::string user_path = tmp / "user", app_path = tmp / "app", other_path = tmp / "other";
    Make(kPatternLibrary, user_path, {"Mine"});
    Make(kPatternLibrary, app_path, {"Mine", "Shipped"});
    Make(kPatternLibrary, other_path, {});
    portfolio_port* user = open_port_file(user_path);
    portfolio_port* app = open_port_file(app_path);
    ASSERT_TRUE(user && app);
    // There is no resource file here, hence -1; the pair is built from two containers already
    // open. It does not own them, so closing the pair must leave them open.
    MoverLibrary pair = given_mover_library(kPatternLibrary, -1, user, app);
    EXPECT_FALSE(pair.owned);
    // The list is compared unsorted because its order matters: the first file's items, then the
    // second's. "Mine" is in both but appears once.
    EXPECT_EQ(library_item_names(mover_library_source(kPatternLibrary, pair)),
              (Names{"Mine", "Shipped"}));
    MoverLibrary& other = Open(kPatternLibrary, other_path);
    EXPECT_EQ(copy_mover_item(kPatternLibrary, pair, other, "Shipped"), MoverResult::Done);
    EXPECT_EQ(Listed(kPatternLibrary, other), (Names{"Shipped"}));
    // "Shipped" lives in the second container, and removal works on the first alone, so the call
    // is refused and the list stays the same.
    EXPECT_EQ(remove_mover_item(kPatternLibrary, pair, "Shipped"), MoverResult::Refused);
    EXPECT_EQ(library_item_names(mover_library_source(kPatternLibrary, pair)),
              (Names{"Mine", "Shipped"}));
    // The pair's files are one library with either of them opened again.
    MoverLibrary& again = Open(kPatternLibrary, app_path);
    // The library opened again is the pair's second file through another port, so the match cannot
    // rest on comparing the first file or the port pointers.
    EXPECT_TRUE(same_mover_library(pair, again));
    close_mover_library(pair);
    EXPECT_TRUE(user->open) << "the program's libraries stay open";
    // The test opened these two containers itself, so it closes them itself.
    close_port_file(user);
    close_port_file(app);
}

}  // namespace
