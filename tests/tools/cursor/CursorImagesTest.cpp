// Every cursor number the tools, the document window and the palettes ask for has its image in
// the program's cursor resources (or is one of the built-in cursors): read from the sources
// themselves, so that a cursor added without its image is caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "SourceTree.h"

namespace {

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The cursor numbers asked for in the folder's sources, each with a file that asks for it.
std::map<int, std::string> asked_cursors(const std::string& folder) {
    // A constant named for a cursor, an array of them, or a number passed straight on.
    static const std::regex constant(R"(k\w*Cursor\w*\s*=\s*(-?\d+))");
    static const std::regex array(R"(k\w*Cursors\w*\[\d*\]\s*=\s*\{([^}]*)\})");
    static const std::regex literal(R"(set_cursor\((\d+)\))");
    static const std::regex number(R"(-?\d+)");
    std::map<int, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(SourceTreePath(folder))) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        // Only the lines that speak of a cursor are searched.
        std::string text;
        {
            std::istringstream all(file_text(e.path()));
            for (std::string line; std::getline(all, line);)
                if (line.find("ursor") != std::string::npos) text += line + "\n";
        }
        const std::string name = e.path().filename().string();
        for (const std::regex* r : {&constant, &literal})
            for (std::sregex_iterator m(text.begin(), text.end(), *r), end; m != end; ++m) {
                const std::string whole = (*m)[0];
                // Counts and tick intervals named after the cursor are not cursors.
                if (whole.find("Region") != std::string::npos || whole.find("Ticks") != std::string::npos)
                    continue;
                out.emplace(std::stoi((*m)[1]), name);
            }
        for (std::sregex_iterator m(text.begin(), text.end(), array), end; m != end; ++m) {
            const std::string list = (*m)[1];
            for (std::sregex_iterator n(list.begin(), list.end(), number); n != end; ++n)
                out.emplace(std::stoi((*n)[0]), name);
        }
    }
    return out;
}

TEST(CursorImages, EveryCursorTheToolsAskForHasItsImage) {
    const std::string cursors = file_text(SourceTreePath("resources/program/cursors.txt"));
    std::set<int> images;
    static const std::regex curs(R"re(CURS\s+(\d+)\s+"[^"]*"\s*\{\s*hotspot\s+(\d+)\s+(\d+)\s*rows((?:\s*"[^"]*")+))re");
    static const std::regex row(R"re("([^"]*)")re");
    for (std::sregex_iterator m(cursors.begin(), cursors.end(), curs), end; m != end; ++m) {
        const int id = std::stoi((*m)[1]);
        EXPECT_TRUE(images.insert(id).second) << "cursor " << id << " has two images";
        const std::string rows = (*m)[4];
        int n = 0;
        for (std::sregex_iterator r(rows.begin(), rows.end(), row); r != end; ++r, ++n)
            EXPECT_EQ((*r)[1].length(), 16u) << "cursor " << id << " row " << n;
        EXPECT_EQ(n, 16) << "cursor " << id;
        EXPECT_LT(std::stoi((*m)[2]), 16) << "cursor " << id;
        EXPECT_LT(std::stoi((*m)[3]), 16) << "cursor " << id;
    }
    std::map<int, std::string> asked;
    for (const char* folder : {"tools", "window", "palettes"}) asked.merge(asked_cursors(folder));
    // Some of what the transform tool shows, which must be among those found.
    for (int id : {116, 117, 118, 119, 120, 121, 122, 123, 143, 217, 226, 400})
        EXPECT_TRUE(asked.count(id)) << "cursor " << id << " is not found in the sources";
    EXPECT_GT(asked.size(), 30u);
    for (const auto& [id, file] : asked) {
        const bool built_in = id == -1 || (id >= 1 && id <= 4);
        EXPECT_TRUE(built_in || images.count(id)) << "cursor " << id << " asked for in " << file << " has no image";
    }
}

}  // namespace
