/*
 * Tests a store that reads and writes typed values in an XML document through XPath-like paths.
 * Writes find or create the elements along a path, reads convert the selected text, and most
 * checks compare either the value read back or the whole document printed on one line. A failed
 * read shows itself in two ways: with a found flag the caller gets false and a default value,
 * without one an exception is thrown. The last tests cover damaged or overly deep input, and
 * saving to disk, including a write that fails part way.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/KVCharacters.h"
#include "framework/xml/XmlFile.h"

using Vxl::XmlFile;

namespace {

// Stream printing leaves out line breaks and indentation, so a test can compare the whole document
// with one string.
std::string printed(XmlFile& file) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    file.document().Accept(&printer);
    return printer.Str();
}

// Starts from an empty path and loads the text directly, so no file on disk is involved. Damage is
// not checked here; a test that expects it asks loadedDamaged itself.
std::unique_ptr<XmlFile> parsed(const std::string& text) {
    auto file = std::make_unique<XmlFile>(L"");
    file->LoadText(text);
    return file;
}

// HOME must be set, since a string cannot be built from a null pointer, and writable, since the
// saving test puts its file there.
std::string home_file(const std::string& name) { return std::string(getenv("HOME")) + "/" + name; }

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(XmlFilePaths, TokensSplitOutsideQuotesAndPathsJoinWithOneSlash) {
    using Vxl::Detail::ConcatPaths;
    using Vxl::Detail::Tokenize;
    // Empty pieces from leading, doubled and trailing slashes are dropped, and the slash inside
    // the quotes does not split.
    EXPECT_EQ(Tokenize(L"//a/b[@n='x/y']//c/", L"/"),
              (std::vector<std::wstring>{L"a", L"b[@n='x/y']", L"c"}));
    // The second argument is a set of separator characters, not one string: "[" alone splits after
    // b. Inside double quotes the brackets and the single quote are plain text.
    EXPECT_EQ(Tokenize(L"b[@a=\"]'[\"][@b='2']", L"]["),
              (std::vector<std::wstring>{L"b", L"@a=\"]'[\"", L"@b='2'"}));
    EXPECT_EQ(ConcatPaths(L"/a/", L"/b"), L"/a/b");
    EXPECT_EQ(ConcatPaths(L"", L"/x"), L"/x");
    EXPECT_EQ(ConcatPaths(L"/a", L""), L"/a");
    // An attribute path needs "/@" outside quotes, so both a quoted "/@" and a bare "@c" are
    // refused.
    EXPECT_TRUE(XmlFile::IsAttr(L"/a/b/@c"));
    EXPECT_FALSE(XmlFile::IsAttr(L"/a/b[@n='x/@y']"));
    EXPECT_FALSE(XmlFile::IsAttr(L"@c"));
}

TEST(XmlFileWrites, ElementsAlongThePathAreFoundOrMade) {
    XmlFile file(L"");
    // Predicates serve for both finding and making: the first call creates the element with
    // name="Zoom", and the second finds it and replaces its text. A predicate without a value, as
    // in [@k], creates the attribute empty, and the next call then matches it. The relative path
    // and the name holding a space must leave no trace in the printed document.
    file.Set<std::wstring>(L"/preferences/datasource[@name='Zoom']", L"2");
    file.Set<std::wstring>(L"/preferences/datasource[@name='Zoom']", L"3");
    file.Set<std::wstring>(L"/a/b[@n='x']/@c", L"1");
    file.Set<std::wstring>(L"/a/b[@n='y']/@c", L"2");
    file.Set<std::wstring>(L"/a/item[@b='2'][@a='1']", L"t");
    file.Set<std::wstring>(L"/a/k[@k]", L"any");
    file.Set<std::wstring>(L"/a/k[@k]", L"same");
    file.Set<std::wstring>(L"/a/s[@name='x/y']", L"slash");
    file.Set<std::wstring>(L"relative/path", L"no");
    file.Set<std::wstring>(L"/bad name/x", L"no");
    EXPECT_EQ(printed(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
              "<preferences><datasource name=\"Zoom\">3</datasource></preferences>"
              "<a><b n=\"x\" c=\"1\" /><b n=\"y\" c=\"2\" /><item a=\"1\" b=\"2\">t</item>"
              "<k k=\"\">same</k><s name=\"x/y\">slash</s></a>");
    // Reads see the first top-level element only.
    EXPECT_EQ(file.Get<std::wstring>(L"/preferences/datasource[@name='Zoom']"), L"3");
    // Set to true first, so that a read which forgets to write the flag is caught.
    bool found = true;
    EXPECT_EQ(file.Get<std::wstring>(L"/a/b[@n='x']/@c", &found), L"");
    EXPECT_FALSE(found);
}

TEST(XmlFileReads, TypedValuesComeBackAndBadTextReadsAsAbsent) {
    XmlFile file(L"");
    file.Set<bool>(L"/p/v[@name='b']", true);
    file.Set<short>(L"/p/v[@name='s']", -12);
    file.Set<long>(L"/p/v[@name='l']", 70000);
    file.Set<unsigned long>(L"/p/v[@name='u']", 7);
    file.Set<TKVStringUTF8>(L"/p/v[@name='t']", TKVStringUTF8("tö"));
    // The text "true" is stored as a plain string; it is not a form that reading a bool accepts,
    // so it stands for a value that is present but does not convert.
    file.Set<std::wstring>(L"/p/v[@name='bad']", L"true");
    file.Set<std::wstring>(L"/p/v[@name='empty']/@size", L"9");
    EXPECT_TRUE(file.Get<bool>(L"/p/v[@name='b']"));
    EXPECT_EQ(file.Get<short>(L"/p/v[@name='s']"), -12);
    EXPECT_EQ(file.Get<long>(L"/p/v[@name='l']"), 70000);
    EXPECT_EQ(file.Get<unsigned long>(L"/p/v[@name='u']"), 7ul);
    EXPECT_EQ(std::wstring(file.Get<TKVStringUTF8>(L"/p/v[@name='t']")), L"tö");
    EXPECT_EQ(file.Get<int>(L"/p/v[@name='empty']/@size"), 9);
    EXPECT_EQ(file.Get<std::wstring>(L"/p/v[@name='empty']"), L"");  // no text
    EXPECT_EQ(file.Get<std::wstring>(L"/p/v[2]"), L"-12");  // any expression reads
    // A value that does not convert, a missing element, a malformed path and a missing top element
    // must all look the same to the caller. The current path must be empty again afterwards, also
    // when the read leaves by an exception.
    for (const wchar_t* path : {L"/p/v[@name='bad']", L"/p/v[@name='none']", L"/p/v[", L"/q"}) {
        bool found = true;
        EXPECT_FALSE(file.Get<bool>(path, &found)) << w_to_utf8(path);
        EXPECT_FALSE(found) << w_to_utf8(path);
        EXPECT_TRUE(file.currentPath().empty());
        EXPECT_THROW(file.Get<bool>(path), VxlPref::Detail::BadConversion) << w_to_utf8(path);
        EXPECT_TRUE(file.currentPath().empty());
    }
    EXPECT_TRUE(file.Exists(L"/p/v[@name='b']"));
    EXPECT_TRUE(file.Exists(L"/p/v/@size"));
    EXPECT_FALSE(file.Exists(L"/p/v[@name='none']"));
    EXPECT_FALSE(file.Exists(L"]]"));
}

TEST(XmlFileSequences, ListsAreReplacedWholeAndReadInDocumentOrder) {
    XmlFile file(L"");
    file.SetSequence<std::wstring>(L"/p/list[@name='x']", {L"a", L"b", L"c"}, L"item");
    file.SetSequence<std::wstring>(L"/p/list[@name='y']", {L"1", L"oops", L"3"}, L"item");
    file.SetSequence<std::wstring>(L"/p/list[@name='z']", {L"gone"}, L"item");
    // Writing an empty list removes the old items but keeps the list element and its name. Reading
    // it back therefore counts as found, with no entries.
    file.SetSequence<std::wstring>(L"/p/list[@name='z']", {}, L"item");
    bool found = false;
    EXPECT_EQ(file.GetSequence<std::wstring>(L"/p/list[@name='x']/item", &found),
              (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_TRUE(found);
    EXPECT_TRUE(file.GetSequence<std::wstring>(L"/p/list[@name='z']/item", &found).empty());
    EXPECT_TRUE(found);
    EXPECT_TRUE(file.Exists(L"/p/list[@name='z']/@name"));  // its attributes stay
    EXPECT_EQ(file.GetSequence<std::wstring>(L"/p/list/@name", &found),
              (std::vector<std::wstring>{L"x", L"y", L"z"}));
    // An entry that does not convert ends the list there.
    EXPECT_EQ(file.GetSequence<short>(L"/p/list[@name='y']/item", &found), std::vector<short>{1});
    // From 1, oops, 3 the read keeps 1 and stops, so 3 is not reached, and the flag reports that
    // the list is incomplete. Without a flag the same read throws instead of returning the part.
    EXPECT_FALSE(found);
    EXPECT_TRUE(file.currentPath().empty());
    EXPECT_THROW(file.GetSequence<short>(L"/p/list[@name='y']/item"), VxlPref::Detail::BadConversion);
}

TEST(XmlFileDeletes, OnlyOneSelectedElementIsRemoved) {
    auto parsedFile = parsed("<p><a n='1'/><a n='2'/><b/></p>");
    XmlFile& file = *parsedFile;
    // Refused because two elements match. An attribute and an empty selection are refused as well,
    // and the document stays unchanged until a path selects exactly one element.
    EXPECT_FALSE(file.Delete(L"/p/a"));
    EXPECT_FALSE(file.Delete(L"/p/a/@n"));
    EXPECT_FALSE(file.Delete(L"/p/c"));
    EXPECT_TRUE(file.Delete(L"/p/a[@n='2']"));
    EXPECT_TRUE(file.Delete(L"/p/b"));
    EXPECT_EQ(printed(file), "<p><a n=\"1\" /></p>");
}

TEST(XmlFileLoading, DamagedFilesKeepWhatParsedAndTooDeepFilesAreRefused) {
    // The last v and the p are never closed. The file is marked as damaged, but the values before
    // the cut can still be read.
    auto cut = parsed("<p><v n='a'>1</v><v n='b'>2</v><v n='c'>3");
    EXPECT_TRUE(cut->loadedDamaged());
    EXPECT_EQ(cut->Get<short>(L"/p/v[@n='a']"), 1);
    bool found = true;
    cut->Get<short>(L"/p/v[@n='z']", &found);
    EXPECT_FALSE(found);

    std::string deep;
    // Wraps the text 300 levels deep. Unlike a cut file, a file that is too deep keeps nothing, so
    // even its top element is absent.
    for (int i = 0; i < 300; ++i) deep = "<a>" + deep + "</a>";
    auto refused = parsed(deep);
    EXPECT_TRUE(refused->loadedDamaged());
    EXPECT_FALSE(refused->Exists(L"/a"));
    // Quoted values and comments cannot hide nesting, nor make a shallow file look deep.
    std::string hidden;
    // The quoted "/>" would look like the end of an empty element to a scan that ignored quotes,
    // and each level would seem to close at once.
    for (int i = 0; i < 300; ++i) hidden = "<a x=\"/>\">" + hidden + "</a>";
    EXPECT_TRUE(parsed(hidden)->loadedDamaged());
    std::string shallow = "<p>";
    // The opposite case: 300 comments and quoted values with a "<" that opens nothing. The real
    // depth is 2, so the file must load with all 300 v elements.
    for (int i = 0; i < 300; ++i) shallow += "<!-- <a> --><v t='<'/>";
    auto kept = parsed(shallow + "</p>");
    EXPECT_FALSE(kept->loadedDamaged());
    EXPECT_TRUE(kept->Exists(L"/p/v[300]"));
    EXPECT_FALSE(parsed("")->loadedDamaged());
    EXPECT_FALSE(parsed("")->Exists(L"/p"));

    // Cut inside an entity reference: refused before parsing. Whole references, an ampersand
    // in a comment and a cut after a reference are read as usual.
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {{"<p><v>1</v><v>&", true},           {"<p><v>1</v><v>&am", true},
                 {"<p><v>1</v><v n='&#x4", true},     {"<p><v>1</v><v>&#12", true},
                 {"<p><v>1</v><v>&amp;</v></p>", false}, {"<p><v>1</v><!-- a & b --></p>", false},
                 {"<p><v>1</v><v>&#x41;", false}};
    for (const Case& c : cases) {
        auto file = parsed(c.text);
        // Each text has a complete v before the critical place, so whether that element exists
        // tells a refused text from one that was parsed.
        EXPECT_EQ(file->Exists(L"/p/v"), !c.refused) << c.text;
        // The flag is not checked for the texts that are read, because the last one is still cut
        // short after its whole reference.
        if (c.refused) {
            EXPECT_TRUE(file->loadedDamaged()) << c.text;
        }
    }
}

TEST(XmlFileSaving, AMissingFileIsMadeAndAFailedWriteLeavesTheOldFile) {
    const std::string path = home_file("store.xml");
    {
        XmlFile file(utf8_to_w(path));
        // A file that does not exist yet counts as a new, empty store and not as a damaged one.
        EXPECT_FALSE(file.loadedDamaged());
        file.Set<bool>(L"/preferences/datasource[@name='Opaque']", true);
        ASSERT_TRUE(file.Save(utf8_to_w(path)));
    }
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // file begins with the declaration.
    EXPECT_EQ(contents(path).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u);
    XmlFile again(utf8_to_w(path));
    EXPECT_TRUE(again.Get<bool>(L"/preferences/datasource[@name='Opaque']"));
    const std::string before = contents(path);

    // A write that fails part way (as on a full disk) is reported and leaves the file whole.
    for (int i = 0; i < 200; ++i)
        again.Set<long>(L"/preferences/datasource[@name='n" + std::to_wstring(i) + L"']", i);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that Save can report.
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The 200 entries added above need far more than 512 bytes, so the write breaks off part way.
    // Only the soft limit is lowered, which allows it to be raised again afterwards.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = again.Save(utf8_to_w(path));
    // The limit and the handler are restored before any check runs, so that a failing check cannot
    // leave them in force for later tests or their output.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(contents(path), before);
    // Save does not create the missing directory; it reports failure.
    EXPECT_FALSE(again.Save(utf8_to_w(home_file("missing/store.xml"))));
}
