/*
 * Writes small XML files into a temporary folder and checks which events parseXML hands to its
 * callbacks, and which tree Document builds from a file. Seen travels as the callbacks' user data
 * and turns each start and end of an element into one string, so a whole parse can be compared as
 * a list. The rest covers input that must be refused: broken, too deep, in the wrong encoding, or
 * cut short during the read.
 */
#include "framework/xml/XMLDocument.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "core/files/FileTestSupport.h"
#include "tests/support/platform/TempFolder.h"

using namespace Vexlo::Lumivar::XML;

namespace {

struct Seen {
    std::vector<std::string> events;
    // Counts events from 1, end events included, though only seen_start compares it. The default
    // of -1 matches no count, so nothing is thrown.
    int throw_at = -1;
};

void seen_start(void* data, const char* name, const char** attributes) {
    auto* s = static_cast<Seen*>(data);
    std::string e = std::string("<") + name;
    // Expat passes names and values alternately in one array that ends with a null pointer, hence
    // the step of two and the test of the name alone.
    for (int i = 0; attributes[i]; i += 2) e += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
    s->events.push_back(e);
    // The event is stored before the throw, so the list ends with the element whose callback
    // threw.
    if (int(s->events.size()) == s->throw_at) throw std::runtime_error("handler");
}

void seen_end(void* data, const char* name) {
    static_cast<Seen*>(data)->events.push_back(std::string("/") + name);
}

// A parser passed in here stays the caller's to free; without one, parseXML is left to supply its
// own.
bool parse(const std::string& path, Seen& seen, XML_Parser parser = nullptr) {
    return parseXML(parser, TKVStringUTF8(path.c_str()), seen_start, seen_end, &seen);
}

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
}

}  // namespace

TEST(ParseXML, ReadsFilesOfEverySizeAcrossPieces) {
    TestTempFolder tmp;
    // Files of exactly one piece, one byte more, and an element that spans two pieces.
    for (size_t size : {size_t(1024), size_t(1025), size_t(3000)}) {
        const std::string head = "<r><a k=\"1\"/>";
        const std::string tail = "<b k=\"2\"/></r>";
        // Spaces between the two children fill the file up to the exact size: head has 13 bytes
        // and tail 14, so a size of 1024 takes 997 spaces. At 1025 only the last '>' falls into
        // the second piece.
        const std::string text = head + std::string(size - head.size() - tail.size(), ' ') + tail;
        ASSERT_EQ(text.size(), size);
        WriteWholeFile(tmp / "doc.xml", text);
        Seen seen;
        ASSERT_TRUE(parse(tmp / "doc.xml", seen)) << size;
        EXPECT_EQ(seen.events, (std::vector<std::string>{"<r", "<a k=1", "/a", "<b k=2", "/b", "/r"}));
    }
}

TEST(ParseXML, RefusesWhatItCannotReadWithoutUndoingTheHandlers) {
    TestTempFolder tmp;
    WriteWholeFile(tmp / "empty.xml", "");
    WriteWholeFile(tmp / "broken.xml", "<r><a/><b></r>");
    Seen seen;
    EXPECT_FALSE(parse(tmp / "empty.xml", seen));
    EXPECT_FALSE(parse(tmp / "missing.xml", seen));
    EXPECT_FALSE(parse(tmp.path(), seen));  // a folder
    EXPECT_TRUE(seen.events.empty());
    EXPECT_FALSE(parse(tmp / "broken.xml", seen));
    // The end tag of r meets the open b and fails the parse, but the four events reported before
    // that point stay recorded.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"<r", "<a", "/a", "<b"}));
}

TEST(ParseXML, AThrowingHandlerStopsTheParse) {
    TestTempFolder tmp;
    WriteWholeFile(tmp / "doc.xml", "<r><a/><b/><c/></r>");
    Seen seen;
    seen.throw_at = 4;  // at <b
    // The exception does not come out of parseXML; it turns into a false result, and neither the
    // end of b nor c is reported.
    EXPECT_FALSE(parse(tmp / "doc.xml", seen));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"<r", "<a", "/a", "<b"}));
}

TEST(ParseXML, CapsTheNesting) {
    TestTempFolder tmp;
    // The limit itself is still accepted; one level more is refused.
    WriteWholeFile(tmp / "deep.xml", nested(kMaxXMLDepth));
    WriteWholeFile(tmp / "deeper.xml", nested(kMaxXMLDepth + 1));
    Seen seen;
    EXPECT_TRUE(parse(tmp / "deep.xml", seen));
    EXPECT_FALSE(parse(tmp / "deeper.xml", seen));
    Document doc;
    WriteWholeFile(tmp / "bomb.xml", nested(100000));
    EXPECT_FALSE(doc.load(tmp / "bomb.xml"));
}

TEST(ParseXML, ReadsLatin1UnlessTheCallerChoseAnEncoding) {
    TestTempFolder tmp;
    // The byte E9 is an e with an acute accent in Latin-1. The declaration claims UTF-8, but
    // without a parser from the caller it is overruled.
    WriteWholeFile(tmp / "doc.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r n=\"caf\xE9\"/>");
    Seen seen;
    ASSERT_TRUE(parse(tmp / "doc.xml", seen));
    // Callbacks get UTF-8 whatever the file's encoding, so the one byte E9 arrives as the two
    // bytes C3 A9.
    EXPECT_EQ(seen.events.front(), "<r n=caf\xC3\xA9");
    XML_Parser utf8 = XML_ParserCreate("UTF-8");
    Seen strict;
    // In UTF-8 the byte E9 opens a sequence of three bytes, and the quote after it cannot continue
    // one, so the same file fails here.
    EXPECT_FALSE(parse(tmp / "doc.xml", strict, utf8));
    XML_ParserFree(utf8);
}

TEST(XMLDocument, BuildsATreeOfNamedChildren) {
    TestTempFolder tmp;
    WriteWholeFile(tmp / "doc.xml",
                   "<top v=\"&amp;x\"><B i=\"0\"/><A><deep/></A>text<B i=\"1\"/></top>");
    Document doc;
    ASSERT_TRUE(doc.load(tmp / "doc.xml"));
    Node* top = doc.top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->name, "top");
    EXPECT_EQ(top->parent, nullptr);
    EXPECT_EQ(top->attributes["v"], "&x");
    // By name, then as read; after the end next() starts again.
    std::vector<std::string> order;
    // The file has B, A, B; the children come out as A, B, B, with the two B in file order. A has
    // no attribute i, which reads as empty, so its entry is just "A".
    for (Node* c = top->children.first(); c; c = top->children.next())
        order.push_back(c->name + c->attributes["i"]);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B0", "B1"}));
    EXPECT_EQ(top->children.next()->name, "A");
    EXPECT_EQ(top->children.getNth("B", 1)->attributes["i"], "1");
    EXPECT_EQ(top->children.getNth("B", 5), nullptr);
    EXPECT_EQ(top->children.firstOf("none"), nullptr);
    // next() and nextOf() keep their place between calls, so these checks depend on the order in
    // which they stand.
    EXPECT_EQ(top->children.nextOf("B")->attributes["i"], "0");  // from the end: the first
    EXPECT_EQ(top->children.nextOf("B")->attributes["i"], "1");
    EXPECT_EQ(top->children.nextOf("B"), nullptr);
    Node* a = top->children.firstOf("A");
    EXPECT_EQ(a->children.first()->parent, a);
    EXPECT_EQ(a->attributes["absent"], "");
    EXPECT_FALSE(a->attributes.has("absent"));

    // A failed load keeps what was read.
    WriteWholeFile(tmp / "broken.xml", "<r><a/><b>");
    // The file ends with r and b still open. Two children, against three in the tree loaded
    // before, show that the new content took its place and that the unclosed b counts.
    EXPECT_FALSE(doc.load(tmp / "broken.xml"));
    ASSERT_NE(doc.top(), nullptr);
    EXPECT_EQ(doc.top()->children.size(), 2u);
}

TEST(XMLNodeAttributes, ConvertExpatArrays) {
    const char* array[] = {"b", "2", "a", "1", "b", "3", nullptr};
    NodeAttributes::Map narrow;
    // The result counts the pairs in the array, not the entries in the map: three pairs give two
    // entries because b comes twice.
    EXPECT_EQ(NodeAttributes::getAttributes(array, &narrow), 3);
    EXPECT_EQ(narrow, (NodeAttributes::Map{{"a", "1"}, {"b", "2"}}));  // the first b stays
    const char* accented[] = {"n", "caf\xC3\xA9", nullptr};
    std::map<std::wstring, std::wstring> wide;
    EXPECT_EQ(NodeAttributes::getAttributes(accented, &wide), 1);
    EXPECT_EQ(wide[L"n"], L"caf\u00E9");
    // Without a map the pairs are only counted. The cast is there because a bare nullptr does not
    // say which type of map is meant.
    EXPECT_EQ(NodeAttributes::getAttributes(array, static_cast<NodeAttributes::Map*>(nullptr)), 3);
}

TEST(XMLNode, ProcessesTheFiveEntities) {
    const struct {
        const char* text;
        const char* entities;
    } kCases[] = {
        {"a & b < c", "a &amp; b &lt; c"},
        {"'\"<>&", "&apos;&quot;&lt;&gt;&amp;"},
        {"&lt;", "&amp;lt;"},
        {"plain", "plain"},
    };
    // True puts entities in, false resolves them. Resolving must not go over its own output:
    // "&amp;lt;" has to become "&lt;" and stop there, not go on to "<".
    for (const auto& c : kCases) {
        EXPECT_EQ(Node::processXMLString(c.text, true), c.entities);
        EXPECT_EQ(Node::processXMLString(c.entities, false), c.text);
    }
}

TEST(ParseXML, AFileCutShortWhileReadFailsTheParse) {
    TestTempFolder tmp;
    const std::string path = tmp / "doc.xml";
    // Spaces after the root element are valid XML, so the missing bytes are the only reason to
    // fail. The file has 2004 bytes and loses the last 504.
    WriteWholeFile(path, "<r/>" + std::string(2000, ' '));
    struct Cut {
        std::string path;
        bool done = false;
    } cut{path};
    // The document is complete in the first piece; the file loses its tail before the second.
    auto start = [](void* data, const char*, const char**) {
        auto* c = static_cast<Cut*>(data);
        if (!c->done) c->done = truncate(c->path.c_str(), 1500) == 0;
    };
    EXPECT_FALSE(parseXML(nullptr, TKVStringUTF8(path.c_str()), start, nullptr, &cut));
    // Shows that the truncation really happened; otherwise the failed parse would prove nothing
    // about a shortened file.
    EXPECT_TRUE(cut.done);
}
