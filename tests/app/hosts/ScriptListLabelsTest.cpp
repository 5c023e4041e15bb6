// The script list labels every value it shows: each label a handler names for a value row is in
// the program's list of script-list labels, so no row shows a value alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

// The number of the string list that labels are looked up in; an index into it counts from 1.
constexpr short kValueLabels = 24;

// The label numbers a source file hands to the value-row builders: numbers, and constants the
// file or its own header defines.
std::vector<std::pair<std::string, int>> labels_named(const std::string& text,
                                                      const std::string& header) {
    // The match needs a lone number or identifier followed by a comma as the first argument. A
    // builder's own declaration, such as one starting with "short index,", therefore does not
    // match, and neither does a sum like "kBase + 2".
    static const std::regex call(
        R"(add_sl_(?:char_check_box|check_box|radio_buttons|short|slider_fixed|slider_double|slider_short|)"
        R"(slider_ushort|slider_float|Fixed|long|Fract|float|double|Pixel|pascal_string|word_string|)"
        R"(string_block)\(\s*([A-Za-z_0-9]+)\s*,)");
    std::vector<std::pair<std::string, int>> out;
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
        const std::string name = (*m)[1];
        // An identifier cannot begin with a digit, so the first character tells a literal from a
        // constant: "12" is stored as the pair "12" and 12.
        if (std::isdigit(static_cast<unsigned char>(name[0]))) {
            out.emplace_back(name, std::stoi(name));
            continue;
        }
        // The name holds only letters, digits and underscores, so it goes into the pattern
        // unescaped. With "kSize = 14" in the text, the captured group is 14.
        const std::regex defined("\\b" + name + R"(\s*=\s*([0-9]+)\b)");
        std::smatch d;
        // The source file is searched before its header, and the first definition found wins. A
        // name that neither defines with a plain number, such as a variable passed through, is
        // left out.
        if (std::regex_search(text, d, defined) || std::regex_search(header, d, defined))
            out.emplace_back(name, std::stoi(d[1]));
    }
    return out;
}

TEST(ScriptListLabels, EveryLabelAHandlerNamesIsShipped) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    const std::filesystem::path root = SourceTreePath("");
    std::vector<std::string> missing;
    size_t named = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)();
         ++it) {
        const std::string leaf = it->path().filename().string();
        // Directories are pruned before the iterator advances, since that is when it would
        // descend. "build" is compared as a prefix, so "build-debug" is skipped too.
        if (it->is_directory() &&
            (leaf == "tests" || leaf == "bench" || leaf.rfind("build", 0) == 0 || leaf[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() != ".cpp") continue;
        auto read = [](const std::filesystem::path& path) {
            std::ifstream in(path);
            return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        };
        const std::string text = read(it->path());
        // A source without a header of the same name reads as an empty string here, which simply
        // defines no constants.
        const std::string header = read(std::filesystem::path(it->path()).replace_extension(".h"));
        for (const auto& [name, index] : labels_named(text, header)) {
            ++named;
            Str255 label{};
            GetIndString(label, kValueLabels, short(index));
            // The first byte of a Pascal string is its length, so zero means the list gave no text
            // for this index.
            if (!label[0])
                missing.push_back(std::filesystem::relative(it->path(), root).string() + ": " +
                                  name + " (" + std::to_string(index) + ")");
        }
    }
    // Without this check, a wrong root or renamed builders would leave nothing to look up, and the
    // empty list of missing labels would pass.
    EXPECT_GT(named, 0u) << "no label found under " << root;
    std::ostringstream shown;
    for (const std::string& m : missing) shown << "\n  " << m;
    EXPECT_TRUE(missing.empty()) << "value rows without a label:" << shown.str();
    CloseAllResFiles();
}

}  // namespace
