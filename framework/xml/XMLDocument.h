// The reading layer of the program's XML content files. parseXML streams a file through expat in
// small pieces to the caller's element handlers, for readers that build their own structures;
// Document builds a tree of elements and their attributes (no character data) for readers that
// walk it afterwards.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct XML_ParserStruct;
class TKVStringUTF8;

namespace Vexlo::Lumivar::XML {

// Handlers of element starts and ends; attributes alternate names and values, null-ended.
using StartHandler = void (*)(void* user_data, const char* name, const char** attributes);
using EndHandler = void (*)(void* user_data, const char* name);

// Files are fed to the parser this many bytes at a time, whatever their size.
inline constexpr unsigned long kXMLPieceSize = 1024;
// Elements nested deeper than this fail the parse: no reader needs more, and every tree built
// from a file stays shallow enough to walk.
inline constexpr int kMaxXMLDepth = 256;

// Parses the file at path, calling start and end (which may be null) with user_data. A null
// parser makes one that reads the file as ISO-8859-1 whatever it declares (the handlers still
// get UTF-8); a parser given is used as it is and stays the caller's. False when the file cannot
// be opened or read to its end, is not well-formed, nests too deep, or a handler throws (the
// parse stops there); what the handlers did before stays done.
bool parseXML(XML_ParserStruct* parser, const TKVStringUTF8& path, StartHandler start,
              EndHandler end, void* user_data);

// Character data as expat gives it: not null-ended, in pieces that may split a run anywhere.
using TextHandler = void (*)(void* user_data, const char* text, int length);

// What stopped a parse: expat's error (XML_ERROR_NONE when the file could not be opened or read,
// or a parser could not be made, which no_parser tells) and the line it stopped on.
struct ParseFailure {
    int code = 0;
    unsigned long line = 0;
    bool no_parser = false;
};

// As parseXML with a parser of its own that reads the file in `encoding` (null: as the file
// declares, UTF-8 when it declares none) and gives character data to `text` (which may be
// null). On failure `failure`, when given, says what stopped it.
bool parseXMLFile(const char* encoding, const TKVStringUTF8& path, StartHandler start,
                  EndHandler end, TextHandler text, void* user_data,
                  ParseFailure* failure = nullptr);

// What a reader makes of a file's events alone, made on the read-ahead thread and taken in their
// place: `replay` hands the events to the handlers given, as parseXMLFile would (false when a
// handler threw). Null when it cannot be made; the reader then parses the file as ever. It may
// touch nothing but what it makes.
using ReadAheadReplay = std::function<bool(StartHandler, EndHandler, TextHandler, void*)>;
using ReadAheadDigest = std::shared_ptr<void> (*)(const ReadAheadReplay& replay);

// Files start-up reads soon, each with the encoding its reader asks for (null: as declared) and,
// for a reader that takes one, the digest it takes.
struct ReadAheadFile {
    std::string path;
    const char* encoding;
    ReadAheadDigest digest = nullptr;
};

// What `digest` made of the file read ahead with it, when it still is that file; once.
std::shared_ptr<void> takeReadAheadDigest(const TKVStringUTF8& path, const char* encoding,
                                          ReadAheadDigest digest);

// Reads and tokenises the files on a thread of its own while the caller goes on. A parse of one
// of them later (parseXMLFile, or parseXML without a parser of the caller's) waits for it and,
// when the path, the encoding and the file (device, node, size, change time) are the same and it
// was well-formed, hands its handlers the events recorded, in the same order and pieces, once;
// otherwise it parses the file as without this, errors and all. The thread touches only the
// files and memory of its own. A new read-ahead drops what an earlier one left untaken.
void readAheadMeanwhile(std::vector<ReadAheadFile> files);

class NodeAttributes {
public:
    using Map = std::map<std::string, std::string>;

    // Enters each name and value pair of the array whose value is not null (an entry already
    // there stays); the number of such pairs. A null map only counts.
    static long getAttributes(const char** attributes, Map* map);
    static long getAttributes(const char** attributes, std::map<std::wstring, std::wstring>* map);

    // The value, or an empty text when the attribute is absent (nothing is added).
    const std::string& operator[](const std::string& name) const;
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    Map& values() { return values_; }
    const Map& values() const { return values_; }

private:
    Map values_;
};

class Node;

// The child elements of a node, owned, ordered by name and, under one name, as read. A cursor
// walks them.
class NodeChildren {
public:
    using Map = std::multimap<std::string, Node*>;

    NodeChildren() : cursor_(children_.end()) {}
    NodeChildren(const NodeChildren&) = delete;
    NodeChildren& operator=(const NodeChildren&) = delete;
    // Destroys every descendant without recursion.
    ~NodeChildren();

    void add(Node* child);
    Node* first();
    // After the end, first() again.
    Node* next();
    Node* firstOf(const std::string& name);
    Node* nextOf(const std::string& name);
    // The child of that name at index n (from 0), or null.
    Node* getNth(const std::string& name, long n);
    size_t size() const { return children_.size(); }
    const Map& items() const { return children_; }

private:
    friend class Node;
    Map children_;
    Map::iterator cursor_;
};

class Node {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    NodeAttributes attributes;
    NodeChildren children;
    Node* parent = nullptr;

    // With to_entities the five characters "&<>'\"" become their entities, the ampersand first;
    // without, the entities become the characters again, "&amp;" last so that "&amp;lt;" reads
    // as "&lt;".
    static std::string processXMLString(const std::string& text, bool to_entities);
};

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // Parses the file as ISO-8859-1 into a new tree. After a failed load the document keeps the
    // elements read before the error (callers use it only after a successful one).
    bool load(const TKVStringUTF8& path);
    bool load(const std::string& path);
    // The document element, null when empty.
    Node* top() const { return top_; }

    static void XMLTagStart(void* document, const char* name, const char** attributes);
    static void XMLTagEnd(void* document, const char* name);

private:
    void clear();
    Node* top_ = nullptr;     // owned
    Node* cursor_ = nullptr;  // the innermost open element while a file is read
};

}  // namespace Vexlo::Lumivar::XML
