#include "framework/xml/XMLDocument.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "core/files/KVFile.h"
#include "framework/XMLFileReading.h"
#include "platform/system/Meanwhile.h"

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
// piece took three more calls of the system for each kilobyte. `read` fills a buffer and says how
// many bytes it put there; the pieces, and so the character data's, are the same whoever reads.
template <typename Read>
bool feed(XML_Parser parser, unsigned long size, const bool& failed, Read read) {
    unsigned long position = 0;
    for (;;) {
        const unsigned long wanted = size - position < kXMLPieceSize ? size - position : kXMLPieceSize;
        unsigned long count = 0;
        if (wanted) {
            void* buffer = XML_GetBuffer(parser, int(wanted));
            if (!buffer) return false;
            count = read(buffer, wanted);
            if (count > wanted) count = wanted;
            position += count;
        }
        // A piece cut short before the end would leave the file half read.
        if (count != wanted) return false;
        const bool final = position >= size;
        const XML_Status status = count ? XML_ParseBuffer(parser, int(count), final)
                                        : XML_Parse(parser, nullptr, 0, final);
        if (status != XML_STATUS_OK || failed) return false;
        if (final) return true;
    }
}

// ---- reading ahead

// One file's parse as events, kept to be handed to a reader later.
struct Recording {
    enum Kind : unsigned char { kStart, kEnd, kText };
    struct Event {
        Kind kind;
        unsigned long line;
        size_t at;          // the name or the text in `text`
        size_t length;      // of a text
        size_t attributes;  // a start's first entry in `attributes`
    };

    std::string path;
    std::string encoding;  // empty: as the file declares
    ReadAheadDigest digest = nullptr;
    std::shared_ptr<void> made;  // what the digest made, the events then dropped
    bool ok = false;
    struct stat identity {};
    // Names, attribute names and values and texts, each null-ended; addresses are taken only
    // once it is whole.
    std::string text;
    std::vector<Event> events;
    std::vector<size_t> attribute_at;  // offsets into text, kNoAttribute ending each start's
    std::vector<const char*> attributes;
    XML_Parser parser = nullptr;
    int depth = 0;
    bool failed = false;

    static constexpr size_t kNoAttribute = size_t(-1);

    size_t keep(const char* s, size_t n) {
        const size_t at = text.size();
        text.append(s, n);
        text.push_back('\0');
        return at;
    }
    unsigned long line() const { return XML_GetCurrentLineNumber(parser); }
};

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void record_start(void* user_data, const XML_Char* name, const XML_Char** attributes) {
    auto* r = static_cast<Recording*>(user_data);
    if (r->failed) return;
    // Too deep a file is left to the reader's own parse, which fails it as ever.
    if (++r->depth > kMaxXMLDepth) {
        r->failed = true;
        XML_StopParser(r->parser, XML_FALSE);
        return;
    }
    r->events.push_back({Recording::kStart, r->line(), r->keep(name, std::strlen(name)), 0,
                         r->attribute_at.size()});
    for (int i = 0; attributes && attributes[i]; ++i)
        r->attribute_at.push_back(r->keep(attributes[i], std::strlen(attributes[i])));
    r->attribute_at.push_back(Recording::kNoAttribute);
}

void record_end(void* user_data, const XML_Char* name) {
    auto* r = static_cast<Recording*>(user_data);
    if (r->failed) return;
    --r->depth;
    r->events.push_back({Recording::kEnd, r->line(), r->keep(name, std::strlen(name)), 0, 0});
}

void record_text(void* user_data, const XML_Char* text, int length) {
    auto* r = static_cast<Recording*>(user_data);
    if (r->failed || length < 0) return;
    r->events.push_back(
        {Recording::kText, r->line(), r->keep(text, size_t(length)), size_t(length), 0});
}

// The handlers hear what they would have heard from the file; one that throws stops the replay
// where it threw, as it stops a parse.
bool replay(Recording& r, StartHandler start, EndHandler end, TextHandler text, void* user_data,
            ParseFailure* failure) {
    for (const Recording::Event& e : r.events) {
        const char* at = r.text.data() + e.at;
        try {
            switch (e.kind) {
                case Recording::kStart:
                    if (start) start(user_data, at, r.attributes.data() + e.attributes);
                    break;
                case Recording::kEnd:
                    if (end) end(user_data, at);
                    break;
                case Recording::kText:
                    if (text) text(user_data, at, int(e.length));
                    break;
            }
        } catch (...) {
            if (failure) {
                failure->code = XML_ERROR_ABORTED;
                failure->line = e.line;
            }
            return false;
        }
    }
    return true;
}

// On the reading thread: plain system calls and a parser of its own, nothing else.
std::unique_ptr<Recording> record(const ReadAheadFile& file) {
    auto r = std::make_unique<Recording>();
    r->path = file.path;
    r->encoding = file.encoding ? file.encoding : "";
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return r;
    if (::fstat(fd, &r->identity) == 0 && S_ISREG(r->identity.st_mode) &&
        (r->parser = XML_ParserCreate(file.encoding))) {
        XML_SetUserData(r->parser, r.get());
        XML_SetElementHandler(r->parser, record_start, record_end);
        XML_SetCharacterDataHandler(r->parser, record_text);
        const auto read = [fd](void* buffer, unsigned long wanted) {
            unsigned long got = 0;
            while (got < wanted) {
                const ssize_t n = ::read(fd, static_cast<char*>(buffer) + got, wanted - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += (unsigned long)n;
            }
            return got;
        };
        r->ok = feed(r->parser, (unsigned long)r->identity.st_size, r->failed, read) && !r->failed;
        XML_ParserFree(r->parser);
        r->parser = nullptr;
    }
    ::close(fd);
    if (!r->ok) {
        r->events.clear();
        r->text.clear();
        r->attribute_at.clear();
        return r;
    }
    r->attributes.reserve(r->attribute_at.size());
    for (size_t at : r->attribute_at)
        r->attributes.push_back(at == Recording::kNoAttribute ? nullptr : r->text.data() + at);
    if (file.digest) {
        Recording& whole = *r;
        r->made = file.digest(
            [&whole](StartHandler start, EndHandler end, TextHandler text, void* user_data) {
                return replay(whole, start, end, text, user_data, nullptr);
            });
        r->ok = r->made != nullptr;
        r->events = {};
        r->text = {};
        r->attribute_at = {};
        r->attributes = {};
    }
    return r;
}

// One read-ahead: the files in the order the thread reads them, each recording handed over as
// soon as it is made.
struct Batch {
    std::vector<ReadAheadFile> files;
    std::mutex mutex;
    std::condition_variable made_one;
    std::vector<std::unique_ptr<Recording>> made;  // under mutex
    size_t done = 0;                               // under mutex
    // Last: started once the rest is in place, and waited for before the rest goes.
    std::unique_ptr<Meanwhile> work;

    void read_all() {
        for (size_t i = 0; i < files.size(); ++i) {
            std::unique_ptr<Recording> r = record(files[i]);
            {
                std::lock_guard<std::mutex> lock(mutex);
                made[i] = std::move(r);
                done = i + 1;
            }
            made_one.notify_all();
        }
    }
};

std::mutex g_batch_mutex;
std::shared_ptr<Batch> g_batch;  // under g_batch_mutex

// The recording of that file in that encoding, if it still is the file read. Only a file the
// read-ahead lists waits, and only until that file is done.
std::unique_ptr<Recording> take(const std::string& path, const char* encoding,
                                ReadAheadDigest digest = nullptr) {
    std::shared_ptr<Batch> b;
    {
        std::lock_guard<std::mutex> lock(g_batch_mutex);
        b = g_batch;
    }
    if (!b) return nullptr;
    const std::string wanted = encoding ? encoding : "";
    size_t i = 0;
    while (i < b->files.size() &&
           (b->files[i].path != path || b->files[i].digest != digest ||
            std::string(b->files[i].encoding ? b->files[i].encoding : "") != wanted))
        ++i;
    if (i == b->files.size()) return nullptr;
    if (!b->work->OnThread()) b->work->Wait();
    std::unique_ptr<Recording> r;
    {
        std::unique_lock<std::mutex> lock(b->mutex);
        b->made_one.wait(lock, [&] { return b->done > i; });
        r = std::move(b->made[i]);
    }
    struct stat now {};
    if (!r || !r->ok || ::stat(path.c_str(), &now) != 0 || !same_file(now, r->identity))
        return nullptr;
    return r;
}

}  // namespace

bool parseXML(XML_Parser parser, const TKVStringUTF8& path, StartHandler start, EndHandler end,
              void* user_data) {
    XML_Parser own = nullptr;
    if (!parser) {
        if (std::unique_ptr<Recording> r = take(std::string(path), "ISO-8859-1"))
            return replay(*r, start, end, nullptr, user_data, nullptr);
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
                ok = feed(parser, size, parse.failed, [&file](void* buffer, unsigned long wanted) {
                    unsigned long count = 0;
                    file->Read(buffer, wanted, &count);
                    return count;
                });
                tParse = outer;
            }
            file->Close();
        }
    }
    if (own) XML_ParserFree(own);
    return ok;
}

bool parseXMLFile(const char* encoding, const TKVStringUTF8& path, StartHandler start,
                  EndHandler end, TextHandler text, void* user_data, ParseFailure* failure) {
    if (failure) *failure = ParseFailure();
    if (std::unique_ptr<Recording> r = take(std::string(path), encoding))
        return replay(*r, start, end, text, user_data, failure);
    XML_Parser parser = XML_ParserCreate(encoding);
    if (!parser) {
        if (failure) failure->no_parser = true;
        return false;
    }
    if (text) XML_SetCharacterDataHandler(parser, text);
    const bool ok = parseXML(parser, path, start, end, user_data);
    if (!ok && failure) {
        failure->code = XML_GetErrorCode(parser);
        failure->line = XML_GetCurrentLineNumber(parser);
    }
    XML_ParserFree(parser);
    return ok;
}

std::shared_ptr<void> takeReadAheadDigest(const TKVStringUTF8& path, const char* encoding,
                                          ReadAheadDigest digest) {
    if (!digest) return nullptr;
    std::unique_ptr<Recording> r = take(std::string(path), encoding, digest);
    return r ? std::move(r->made) : nullptr;
}

void readAheadMeanwhile(std::vector<ReadAheadFile> files) {
    auto b = std::make_shared<Batch>();
    b->files = std::move(files);
    b->made.resize(b->files.size());
    Batch* batch = b.get();
    b->work = std::make_unique<Meanwhile>([batch] { batch->read_all(); });
    std::shared_ptr<Batch> earlier;
    {
        std::lock_guard<std::mutex> lock(g_batch_mutex);
        earlier = std::move(g_batch);
        g_batch = std::move(b);
    }
    // An earlier read-ahead's thread ends before its recordings go.
    earlier.reset();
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
