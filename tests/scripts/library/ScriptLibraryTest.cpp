#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/library/ScriptLibrary.h"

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
    EXPECT_EQ(Names(), (std::vector<std::string>{"Brush", "Zoo", "apple"}));
    EXPECT_GT(library_script_size(brush), 0);

    ASSERT_TRUE(delete_library_script(brush));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zoo", "apple"}));
    EXPECT_FALSE(delete_library_script(brush));
    EXPECT_EQ(library_script_size(brush), 0);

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
    pathname_to_script(recorded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(recorded + 1), recorded[0]).find('/'),
              std::string::npos);
    FSSpec spec{};
    ASSERT_TRUE(pathname_to_cfs(recorded, &spec));
    EXPECT_EQ(std::string(spec.parentPath), tmp.path());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "later.txt");
}

}  // namespace
