#include "framework/xml/XMLDocument.h"

#include <expat.h>

#include <memory>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/KVFile.h"
#include "framework/XMLFileReading.h"

namespace Vexlo::Lumivar::XML {

namespace {

// The parse under way on this thread. A handler may start another parse (a text looked up while
// a layout is read loads the string files), which stands in front until it ends.
struct Parse {
    XML_Parser parser;
    StartHandler start;
    EndHandler end;
    int depth = 0;
    bool failed = false;
};
thread_local Parse* tParse = nullptr;

void stop(Parse* p) {
    p->failed = true;
    XML_StopParser(p->parser, XML_FALSE);
}

// Expat is C: nothing may unwind through it, so a throwing handler stops the parse instead.
void on_start(void* user_data, const XML_Char* name, const XML_Char** attributes) {
    Parse* p = tParse;
    if (!p || p->failed) return;
    if (++p->depth > kMaxXMLDepth) return stop(p);
    try {
        if (p->start) p->start(user_data, name, attributes);
    } catch (...) {
        stop(p);
    }
}

void on_end(void* user_data, const XML_Char* name) {
    Parse* p = tParse;
    if (!p || p->failed) return;
    --p->depth;
    try {
        if (p->end) p->end(user_data, name);
    } catch (...) {
        stop(p);
    }
}

// The file is read from its start, each piece where the last one ended: seeking before every
// piece took three more calls of the system for each kilobyte.
bool feed(XML_Parser parser, TKVFile* file, unsigned long size, const Parse& parse) {
    unsigned long position = 0;
    for (;;) {
        const unsigned long wanted = size - position < kXMLPieceSize ? size - position : kXMLPieceSize;
        unsigned long count = 0;
        if (wanted) {
            void* buffer = XML_GetBuffer(parser, int(wanted));
            if (!buffer) return false;
            file->Read(buffer, wanted, &count);
            if (count > wanted) count = wanted;
            position += count;
        }
        // A piece cut short before the end would leave the file half read.
        if (count != wanted) return false;
        const bool final = position >= size;
        const XML_Status status = count ? XML_ParseBuffer(parser, int(count), final)
                                        : XML_Parse(parser, nullptr, 0, final);
        if (status != XML_STATUS_OK || parse.failed) return false;
        if (final) return true;
    }
}

}  // namespace

bool parseXML(XML_Parser parser, const TKVStringUTF8& path, StartHandler start, EndHandler end,
              void* user_data) {
    XML_Parser own = nullptr;
    if (!parser) {
        own = parser = XML_ParserCreate("ISO-8859-1");
        if (!parser) return false;
    }
    bool ok = false;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    unsigned long size = 0;
    if (file->SetWithFullPathName(path, false) == kKVNoErr && file->Exists() &&
        !file->IsDirectory()) {
        file->SetPermissions(IKVFile::kFilePermRead);
        if (file->Open() == kKVNoErr) {
            if (file->GetSize(size) == kKVNoErr) {
                Parse parse{parser, start, end};
                Parse* outer = tParse;
                tParse = &parse;
                XML_SetElementHandler(parser, on_start, on_end);
                XML_SetUserData(parser, user_data);
                ok = feed(parser, file, size, parse);
                tParse = outer;
            }
            file->Close();
        }
    }
    if (own) XML_ParserFree(own);
    return ok;
}

long NodeAttributes::getAttributes(const char** attributes, Map* map) {
    long count = 0;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        if (!attributes[i + 1]) continue;
        ++count;
        if (map) map->emplace(attributes[i], attributes[i + 1]);
    }
    return count;
}

long NodeAttributes::getAttributes(const char** attributes,
                                   std::map<std::wstring, std::wstring>* map) {
    long count = 0;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        if (!attributes[i + 1]) continue;
        ++count;
        if (map) map->emplace(utf8_to_w(attributes[i]), utf8_to_w(attributes[i + 1]));
    }
    return count;
}

const std::string& NodeAttributes::operator[](const std::string& name) const {
    static const std::string kEmpty;
    const auto it = values_.find(name);
    return it == values_.end() ? kEmpty : it->second;
}

NodeChildren::~NodeChildren() {
    std::vector<Node*> doomed;
    for (auto& [name, child] : children_) doomed.push_back(child);
    children_.clear();
    while (!doomed.empty()) {
        Node* n = doomed.back();
        doomed.pop_back();
        for (auto& [name, child] : n->children.children_) doomed.push_back(child);
        n->children.children_.clear();
        delete n;
    }
}

void NodeChildren::add(Node* child) { children_.emplace(child->name, child); }

Node* NodeChildren::first() {
    cursor_ = children_.begin();
    return cursor_ == children_.end() ? nullptr : cursor_->second;
}

Node* NodeChildren::next() {
    if (cursor_ == children_.end()) return first();
    ++cursor_;
    return cursor_ == children_.end() ? nullptr : cursor_->second;
}

Node* NodeChildren::firstOf(const std::string& name) {
    cursor_ = children_.find(name);
    return cursor_ == children_.end() ? nullptr : cursor_->second;
}

Node* NodeChildren::nextOf(const std::string& name) {
    if (cursor_ == children_.end()) return firstOf(name);
    for (++cursor_; cursor_ != children_.end(); ++cursor_)
        if (cursor_->first == name) return cursor_->second;
    return nullptr;
}

Node* NodeChildren::getNth(const std::string& name, long n) {
    Node* node = firstOf(name);
    for (long i = 0; node && i < n; ++i) node = nextOf(name);
    return node;
}

std::string Node::processXMLString(const std::string& text, bool to_entities) {
    static const char* const kPairs[][2] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}};
    std::string out = text;
    auto replace_all = [&out](const std::string& from, const std::string& to) {
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    };
    if (to_entities) {
        for (const auto& pair : kPairs) replace_all(pair[1], pair[0]);
    } else {
        for (size_t i = 1; i < std::size(kPairs); ++i) replace_all(kPairs[i][0], kPairs[i][1]);
        replace_all(kPairs[0][0], kPairs[0][1]);
    }
    return out;
}

Document::~Document() { clear(); }

void Document::clear() {
    if (top_) {
        NodeChildren holder;  // destroys the tree without recursion
        holder.add(top_);
    }
    top_ = cursor_ = nullptr;
}

bool Document::load(const TKVStringUTF8& path) {
    clear();
    return parseXML(nullptr, path, XMLTagStart, XMLTagEnd, this);
}

bool Document::load(const std::string& path) { return load(TKVStringUTF8(path.c_str())); }

void Document::XMLTagStart(void* document, const char* name, const char** attributes) {
    auto* d = static_cast<Document*>(document);
    auto made = std::make_unique<Node>();
    made->name = name;
    NodeAttributes::getAttributes(attributes, &made->attributes.values());
    Node* node = made.get();
    if (d->cursor_) {
        node->parent = d->cursor_;
        d->cursor_->children.add(made.release());
    } else if (!d->top_) {
        d->top_ = made.release();
    } else {
        return;  // expat allows one document element; never reached
    }
    d->cursor_ = node;
}

void Document::XMLTagEnd(void* document, const char*) {
    auto* d = static_cast<Document*>(document);
    if (d->cursor_ && d->cursor_->parent) d->cursor_ = d->cursor_->parent;
}

}  // namespace Vexlo::Lumivar::XML
