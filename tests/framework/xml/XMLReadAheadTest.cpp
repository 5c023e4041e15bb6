#include <expat.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "core/files/FileTestSupport.h"
#include "framework/xml/XMLDocument.h"
#include "tests/support/platform/TempFolder.h"

using namespace Vexlo::Lumivar::XML;

namespace {

// Every event a reader hears, character data piece by piece as it comes.
struct Heard {
    std::vector<std::string> events;
    int throw_at = -1;

    void add(std::string e) {
        events.push_back(std::move(e));
        if (int(events.size()) == throw_at) throw std::runtime_error("handler");
    }
};

void heard_start(void* data, const char* name, const char** attributes) {
    std::string e = std::string("<") + name;
    for (int i = 0; attributes[i]; i += 2)
        e += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
    static_cast<Heard*>(data)->add(e);
}

void heard_end(void* data, const char* name) {
    static_cast<Heard*>(data)->add(std::string("/") + name);
}

void heard_text(void* data, const char* text, int length) {
    static_cast<Heard*>(data)->add("#" + std::string(text, size_t(length)));
}

// How a reader parses: with a parser of parseXMLFile's in an encoding, or parseXML's own.
struct Reader {
    const char* name;
    bool file;             // parseXMLFile, else parseXML without a parser
    const char* encoding;  // parseXMLFile's
};

const Reader kReaders[] = {
    {"as declared", true, nullptr},
    {"UTF-8", true, "UTF-8"},
    {"ISO-8859-1", true, "ISO-8859-1"},
    {"parseXML's own", false, "ISO-8859-1"},
};

struct Result {
    bool ok;
    std::vector<std::string> events;
    ParseFailure failure;
};

Result read(const Reader& reader, const std::string& path, int throw_at = -1) {
    Result r;
    Heard heard;
    heard.throw_at = throw_at;
    const TKVStringUTF8 p(path.c_str());
    r.ok = reader.file ? parseXMLFile(reader.encoding, p, heard_start, heard_end, heard_text,
                                      &heard, &r.failure)
                       : parseXML(nullptr, p, heard_start, heard_end, &heard);
    r.events = heard.events;
    return r;
}

void expect_same(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(got.ok, want.ok) << what;
    EXPECT_EQ(got.events, want.events) << what;
    EXPECT_EQ(got.failure.code, want.failure.code) << what;
    EXPECT_EQ(got.failure.line, want.failure.line) << what;
}

// What the file holds now, with no read-ahead in the way.
Result read_now(const Reader& reader, const std::string& path) {
    readAheadMeanwhile({});
    return read(reader, path);
}

// Reads the file ahead and waits until it has been: a file listed after it is taken first. That
// file lies in the test's folder: inside the path when it is a folder, else beside it.
void read_ahead(const Reader& reader, const std::string& path) {
    struct stat st {};
    const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string after = (folder ? path : path.substr(0, path.rfind('/'))) + "/read-ahead-after.xml";
    WriteWholeFile(after, "<after/>");
    readAheadMeanwhile({{path, reader.encoding}, {after, reader.encoding}});
    ASSERT_TRUE(read(reader, after).ok);
}

// Other bytes of the same length, the change time put back: only a reader handed the read-ahead
// still hears the old ones.
void rewrite_keeping_identity(const std::string& path, const std::string& text) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    WriteWholeFile(path, text);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
}

// Text across several of the parser's pieces, so that its character data comes cut.
const std::string kLongText = "<r a=\"1\">" + std::string(2500, 'x') + "&amp;" +
                              std::string(1500, 'y') + "<b c=\"&lt;2&gt;\">z</b></r>";

struct Content {
    const char* name;
    std::string text;
};

const Content kContents[] = {
    {"attributes and nesting", "<r a=\"1\" b=\"two\"><c><d e=\"\"/></c>tail<c/></r>"},
    {"text across pieces", kLongText},
    {"a declaration and Latin-1",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r n=\"caf\xE9\">\n  "
     "<s>\xE9t\xE9</s>\n</r>"},
    {"nested as deep as allowed", nested(kMaxXMLDepth)},
};

}  // namespace

TEST(ReadAheadXML, HandsEachReaderWhatItsOwnParseWouldHaveOnce) {
    TestTempFolder tmp;
    const std::string path = tmp / "doc.xml";
    for (const Content& c : kContents) {
        for (const Reader& reader : kReaders) {
            const std::string what = std::string(c.name) + ", " + reader.name;
            WriteWholeFile(path, c.text);
            const Result want = read_now(reader, path);
            if (!want.ok) continue;  // Latin-1 bytes read as UTF-8: a failure, the test below's
            read_ahead(reader, path);
            // The same length of other bytes: a reader given the recording still hears the file
            // as read ahead, the next one the file as it is now.
            std::string other = c.text;
            for (char& ch : other)
                if (ch == 'x' || ch == 'y' || ch == 'z') ch = 'q';
            if (other == c.text) other = std::string(c.text.size() - 4, ' ') + "<q/>";
            rewrite_keeping_identity(path, other);
            expect_same(read(reader, path), want, what + ", read ahead");
            expect_same(read(reader, path), read_now(reader, path), what + ", afterwards");
        }
    }
}

TEST(ReadAheadXML, AFileChangedSinceIsParsedAgain) {
    TestTempFolder tmp;
    const std::string path = tmp / "doc.xml";
    const std::string later = tmp / "later.xml";
    const std::string old_text = "<r><old/></r>";
    struct Change {
        const char* name;
        void (*change)(const std::string& path, const std::string& later);
    };
    const Change kChanges[] = {
        {"longer",
         [](const std::string& p, const std::string&) { WriteWholeFile(p, "<r><newer/></r>"); }},
        {"same length, changed later",
         [](const std::string& p, const std::string&) {
             WriteWholeFile(p, "<r><new/></r>");
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
             ::utimensat(AT_FDCWD, p.c_str(), times, 0);
         }},
        {"replaced by another file",
         [](const std::string& p, const std::string& l) {
             WriteWholeFile(l, "<r><new/></r>");
             std::rename(l.c_str(), p.c_str());
         }},
        {"removed", [](const std::string& p, const std::string&) { std::remove(p.c_str()); }},
        {"broken",
         [](const std::string& p, const std::string&) { WriteWholeFile(p, "<r><new>\n</r>"); }},
    };
    for (const Change& c : kChanges) {
        for (const Reader& reader : kReaders) {
            const std::string what = std::string(c.name) + ", " + reader.name;
            WriteWholeFile(path, old_text);
            read_ahead(reader, path);
            c.change(path, later);
            const Result got = read(reader, path);
            expect_same(got, read_now(reader, path), what);
            EXPECT_EQ(std::find(got.events.begin(), got.events.end(), "<old"), got.events.end())
                << what;
        }
    }
}

TEST(ReadAheadXML, AFileThatFailsFailsAsItsOwnParseDoes) {
    TestTempFolder tmp;
    const Content kBroken[] = {
        {"not well-formed on line 3", "<r>\n<a/>\n<b></r>"},
        {"nested too deep", nested(kMaxXMLDepth + 1)},
        {"empty", ""},
        {"Latin-1 declared as UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r n=\"caf\xE9\"/>"},
    };
    for (const Content& c : kBroken) {
        for (const Reader& reader : kReaders) {
            const std::string what = std::string(c.name) + ", " + reader.name;
            const std::string path = tmp / "broken.xml";
            WriteWholeFile(path, c.text);
            const Result want = read_now(reader, path);
            read_ahead(reader, path);
            expect_same(read(reader, path), want, what);
        }
    }
    // What is no file at all is refused as ever.
    for (const std::string& path : {tmp / "missing.xml", tmp.path()}) {
        const Reader& reader = kReaders[0];
        const Result want = read_now(reader, path);
        EXPECT_FALSE(want.ok);
        read_ahead(reader, path);
        expect_same(read(reader, path), want, path);
    }
}

TEST(ReadAheadXML, OnlyAReaderOfTheEncodingReadAheadIsHandedIt) {
    TestTempFolder tmp;
    const std::string path = tmp / "doc.xml";
    // Read as Latin-1 it is well-formed; as UTF-8 it is not.
    WriteWholeFile(path, "<r n=\"caf\xE9\"/>");
    const Reader& latin1 = kReaders[2];
    const Reader& utf8 = kReaders[1];
    const Result want_utf8 = read_now(utf8, path);
    EXPECT_FALSE(want_utf8.ok);
    readAheadMeanwhile({{path, "ISO-8859-1"}});
    expect_same(read(utf8, path), want_utf8, "UTF-8 after Latin-1");
    EXPECT_TRUE(read(latin1, path).ok);
    // Nor is a reader of a file it did not list.
    readAheadMeanwhile({{tmp / "other.xml", "ISO-8859-1"}});
    WriteWholeFile(tmp / "other.xml", "<o/>");
    EXPECT_EQ(read(latin1, path).events, (std::vector<std::string>{"<r n=caf\xC3\xA9", "/r"}));
}

TEST(ReadAheadXML, AThrowingHandlerStopsTheReplayWhereItThrew) {
    TestTempFolder tmp;
    const std::string path = tmp / "doc.xml";
    WriteWholeFile(path, "<r>\n<a/>\n<b/><c/></r>");
    for (const Reader& reader : kReaders) {
        readAheadMeanwhile({});
        const Result want = read(reader, path, 6);  // at <b
        read_ahead(reader, path);
        const Result got = read(reader, path, 6);
        expect_same(got, want, reader.name);
        EXPECT_FALSE(got.ok);
        if (reader.file) {
            EXPECT_EQ(got.failure.code, int(XML_ERROR_ABORTED)) << reader.name;
        }
    }
}
