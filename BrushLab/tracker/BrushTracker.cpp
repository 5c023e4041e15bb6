/*
 * Keeps lists of brush entries, each a brush copy with the category and variant it belongs to, and
 * stores a list as XML in the user's folder. New entries go in below the locked ones at the head,
 * and the tail is cut at capacity. Choosing an entry switches category and variant, writes a
 * captured dab back if needed, then sets the stored brush. Loading runs expat callbacks that
 * gather one item in a LoadState and append it at its end tag. Two global slots, "main" and
 * "favorites", let menu operations reach the lists by name, and optional service hooks replace
 * some of the outside calls.
 */
#include "BrushLab/tracker/BrushTracker.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/views/BLCommonTab.h"
#include "brushes/BrushDefinitionXML.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantCommands.h"
#include "brushes/library/CaptureDab.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/PaletteContextMenu.h"
#include "core/Base64.h"
#include "framework/FrameworkServices.h"
#include "framework/xml/XMLDocument.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/Resources.h"

namespace {

constexpr short kTrackerListContent = 19;
constexpr short kTrackerCategory = 378;
// The list's pop-up menu (resources/program/menus.txt) and its items' commands, in order; the
// second item is a separator.
// The lock item's wording for a locked selection.
constexpr short kTrackerStrings = 400, kUnlockWording = 233;
// Counted in bytes after conversion from UTF-8. LoadState's buffer has one byte more for the
// terminating zero.
constexpr size_t kVariantNameBytes = 64;

// An empty hook means the built-in route is taken, so callers test each one before use.
BrushTrackerServices gServices;
// Filled from outside through the slot address that get_tracker_buddy returns, so either may be
// null at any time.
BLTrackerBuddy* gMain = nullptr;
BLTrackerBuddy* gFavorites = nullptr;

// The target needs room for the length byte plus the text, up to 256 bytes. A null source gives an
// empty string.
void CopyPascal(StringPtr to, const unsigned char* from) {
    if (!from) {
        to[0] = 0;
        return;
    }
    std::memcpy(to, from, size_t(from[0]) + 1);
}

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void ToPascal(const std::string& s, StringPtr out) {
    // The length must fit in one byte, so a text of 300 bytes keeps its first 255.
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// The length byte is compared too, so "Ink" (3) and "Inks" (4) already differ at the first byte.
// Case counts.
bool SamePascal(ConstStringPtr a, ConstStringPtr b) { return std::memcmp(a, b, size_t(a[0]) + 1) == 0; }

// The file is written byte for byte and read as ISO-8859-1, so the parser hands back UTF-8 of
// the written bytes: this turns it back into those bytes.
std::string Latin1(const char* utf8) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        if (*p < 0x80) {
            out += char(*p++);
        } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            // For example, byte 0xE9 arrives as C3 A9: 0x03 shifted by 6 is 0xC0, and with 0x29 it
            // gives 0xE9 again. Looking at p[1] stays within the string, since the terminating
            // zero fails the continuation test.
            out += char(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            // Steps a single byte, so a three-byte sequence becomes three question marks.
            out += '?';
            ++p;
        }
    }
    return out;
}

std::string Escaped(ConstStringPtr p) {
    return Vexlo::Lumivar::XML::Node::processXMLString(Text(p), true);
}

void SetCurrentBrush(const BrushDefinition& brush) {
    // An installed hook takes over completely: neither the controller nor the datasource update
    // below runs.
    if (gServices.set_current_brush) {
        gServices.set_current_brush(brush);
        return;
    }
    // Through the controller, so that the Brush Creator hears of it (and a preview scope
    // open meanwhile gets the user's variant back).
    BLBrushController::instance().setCurrentBrush(brush, false, 0.0f);
    update_brush_datasources();
}

// One load's state: the brush reader's own and what the list's elements carried so far.
struct LoadState {
    BLTrackerBuddy* list = nullptr;
    XML_Parser parser = nullptr;
    // True from the start tag of the nested brush definition to its end tag. Meanwhile all
    // elements go to the brush reader and none are matched against the list's own names.
    bool inside = false;
    std::unique_ptr<BrushDefinition> definition;
    TBrushDefinitionParserState brush{};
    char variantName[kVariantNameBytes + 1] = {0};
    Str255 brushStyle = {0};
    bool locked = false;
    // Set once the definition has passed validation; without it the item's end tag adds nothing to
    // the list.
    bool read = false;
    // The captured dab's stated size (-1: none or unreadable) and its text.
    long long dabSize = -1;
    std::string dabText;
};

// A decimal size with nothing after it; -1 for anything else or one past the largest file.
long long DabSize(const char* text) {
    // strtoll would accept leading blanks and a sign, so the first character must be a digit.
    // "120" gives 120, while " 120", "+120" and "120k" give -1.
    if (!text || *text < '0' || *text > '9') return -1;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // errno catches a number too large for long long, which strtoll would otherwise return as its
    // maximum.
    if (errno != 0 || *end != 0 || v > kLargestPenPictureFile) return -1;
    return v;
}

// The brush reader finds its state as the parser's user data (its errors, its set-up); the
// file reader's own user data is put back after each of its calls.
class ReaderScope {
public:
    explicit ReaderScope(LoadState* s) : mParser(s->parser), mSaved(XML_GetUserData(s->parser)) {
        XML_SetUserData(mParser, &s->brush);
    }
    // The list's callbacks cast the user data to LoadState, so it must be back in place before
    // expat makes its next call.
    ~ReaderScope() { XML_SetUserData(mParser, mSaved); }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    XML_Parser mParser;
    void* mSaved;
};

// The nested brush definition reads its attributes as the bytes that were written, as the list's
// own attributes are; handed the parser's UTF-8, a byte above 0x7F would grow at every save.
void DefinitionStart(LoadState* s, const char* element, const char** attributes) {
    std::vector<std::string> bytes;
    for (const char** a = attributes; a && *a; ++a) bytes.push_back(Latin1(*a));
    // Pointers are taken only after the last string is stored, because a growing vector may move
    // its strings and leave earlier pointers dangling. A null ends the list, as in expat's own
    // attribute arrays.
    std::vector<const char*> list;
    for (const std::string& b : bytes) list.push_back(b.c_str());
    list.push_back(nullptr);
    brush_definition_start(&s->brush, element, list.data());
}

void TrackerListStart(void* data, const char* element, const char** attributes) {
    auto* s = static_cast<LoadState*>(data);
    if (s->inside) {
        ReaderScope scope(s);
        DefinitionStart(s, element, attributes);
        return;
    }
    if (std::strcmp(element, "item-parameters") == 0) {
        for (const char** a = attributes; a && a[0] && a[1]; a += 2) {
            if (std::strcmp(a[0], "brush-style") == 0) {
                ToPascal(Latin1(a[1]), s->brushStyle);
            } else if (std::strcmp(a[0], "variant-name") == 0) {
                // Cut to 64 bytes, so the copy with its terminating zero fits the 65-byte buffer.
                const std::string name = Latin1(a[1]).substr(0, kVariantNameBytes);
                std::memcpy(s->variantName, name.c_str(), name.size() + 1);
            } else if (std::strcmp(a[0], "locked") == 0) {
                s->locked = std::strcmp(a[1], "true") == 0;
            }
        }
    } else if (std::strcmp(element, "captured-dab") == 0) {
        for (const char** a = attributes; a && a[0] && a[1]; a += 2) {
            if (std::strcmp(a[0], "size") == 0)
                s->dabSize = DabSize(a[1]);
            else if (std::strcmp(a[0], "data") == 0)
                s->dabText = a[1];
        }
    } else if (std::strcmp(element, "lumivar-brush-definition") == 0) {
        s->definition = std::make_unique<BrushDefinition>();
        s->brush = TBrushDefinitionParserState{};
        XML_ParserStruct* holder = s->parser;
        ReaderScope scope(s);
        // The variant name is handed over here, so item-parameters has to come before the
        // definition in the file. If set-up fails, the definition is dropped and its child
        // elements fall through to the list's own matching.
        if (s->definition->initialize_XML(s->brush, s->variantName, &holder)) {
            s->inside = true;
            // The definition's own start tag goes to the brush reader as well, since the test at
            // the top of this function ran before the flag was set.
            DefinitionStart(s, element, attributes);
        } else {
            s->definition.reset();
        }
    }
}

void TrackerListEnd(void* data, const char* element) {
    auto* s = static_cast<LoadState*>(data);
    if (s->inside) {
        ReaderScope scope(s);
        brush_definition_end(&s->brush, element);
        if (std::strcmp(element, "lumivar-brush-definition") == 0) {
            s->read = s->definition->validate_XML(s->brush);
            // The brush outlives the parser, which readList frees once the file is read.
            s->definition->parser = nullptr;
            if (!s->read) s->definition.reset();
            s->inside = false;
        }
        return;
    }
    if (std::strcmp(element, "lumivar-tracker-item") == 0) {
        // An item whose definition was missing or rejected is skipped, and reading goes on with
        // the next one.
        if (s->definition && s->read) {
            Str255 key, name;
            ToPascal(s->variantName, key);
            s->definition->zero_pcf_plugin_floater();
            s->definition->zero_pcf_plugin_brush();
            // With no display name to be found for this key, the key itself is shown.
            if (!brush_display_name(s->definition->substitution_table,
                                    s->definition->substitution_index, key, name))
                CopyPascal(name, key);
            auto* item = new BLTrackerItem(s->brushStyle, key, name, *s->definition);
            if (s->dabSize > 0 && !s->dabText.empty())
                item->DecodePenPic(s->dabText.data(), s->dabText.size(), s->dabSize);
            // Locked before it is appended, because appendItem takes ownership and may destroy the
            // entry when the list is full.
            if (s->locked) item->Lock();
            s->list->appendItem(item);
        }
        // Everything an item carried is reset, so one that lacks an attribute does not inherit it
        // from the item before.
        s->definition.reset();
        s->read = false;
        s->locked = false;
        s->variantName[0] = 0;
        s->brushStyle[0] = 0;
        s->dabSize = -1;
        s->dabText.clear();
        s->dabText.shrink_to_fit();
    }
}

}  // namespace

void install_brush_tracker_services(const BrushTrackerServices* services) {
    // The table is copied, so the caller's may go away; null brings back the built-in routes.
    gServices = services ? *services : BrushTrackerServices{};
}
const BrushTrackerServices& brush_tracker_services() { return gServices; }

// ---- items

BLTrackerItem::BLTrackerItem() {
    CopyPascal(mBrushStyle, CurrentBrushSelection::getCategoryKey());
    CopyPascal(mKey, CurrentBrushSelection::getVariantKey());
    CopyPascal(mDisplayName, CurrentBrushSelection::getVariantDisplayName());
    if (!mDisplayName[0]) CopyPascal(mDisplayName, mKey);
    mBrush = bdef;
    mBrush.parser = nullptr;
}

BLTrackerItem::BLTrackerItem(const unsigned char* brushStyle, const unsigned char (&key)[256],
                             const unsigned char (&displayName)[256], const BrushDefinition& brush)
    : mBrush(brush) {
    CopyPascal(mBrushStyle, brushStyle);
    CopyPascal(mKey, key);
    CopyPascal(mDisplayName, displayName);
    mBrush.parser = nullptr;
}

void BLTrackerItem::UpdateBrush(const BrushDefinition& brush) {
    mBrush = brush;
    mBrush.parser = nullptr;
}

bool BLTrackerItem::brushIsEqual(const BrushDefinition& other) const {
    // Works on a copy whose size, two colours and clone sample are taken from the other brush, so
    // those cannot make a difference. The same brush at radius 5 and at radius 20 counts as equal.
    BrushDefinition mine = mBrush;
    mine.radius = other.radius;
    mine.foreground_color = other.foreground_color;
    mine.background_color = other.background_color;
    mine.clone_sample = other.clone_sample;
    return mine == other;
}

const std::vector<UInt32>& BLTrackerItem::getPicture() {
    // Asked for before a library is open (a list read at start-up), it is looked up again later.
    if (!mPictureMade && brush_library_name[0]) {
        // Set before the lookup, so a variant that is not found is not searched for at each call;
        // its picture stays empty.
        mPictureMade = true;
        CVariantSelector* variants = CVariantSelector::getWorkspaceInstance(
            CVariantWorkspacePath::Make(Text(brush_library_name), Text(mBrushStyle)));
        for (short i = 0; variants && i < variants->GetCount(); ++i)
            if (const CBrushCellInfo* cell = variants->GetCell(i); SamePascal(cell->key, mKey)) {
                mPicture = cell->icon;
                break;
            }
    }
    return mPicture;
}

void BLTrackerItem::save_to_XML(std::ostream& out) {
    out << "<!-- Lumivar 9 Tracker Item -->\n<lumivar-tracker-item>\n";
    // Written ahead of the brush because the reader needs the variant name when the definition
    // opens.
    out << "\t<item-parameters brush-style=\"" << Escaped(mBrushStyle) << "\" variant-name=\""
        << Escaped(mKey) << "\" locked=\"" << (mLocked ? "true" : "false") << "\"/>\n";
    mBrush.save_to_XML(out, true);
    EncodePenPic(out);
    out << "</lumivar-tracker-item>\n";
}

bool BLTrackerItem::penPicturePath(short domain, std::string& path) const {
    // Each must be one name of the open library, not a path out of it.
    if (!brush_name_is_safe(brush_library_name) || !brush_name_is_safe(mBrushStyle) ||
        !brush_name_is_safe(mKey))
        return false;
    TKVStringUTF8 p;
    compute_pen_picture_path(mBrushStyle, mKey, p, domain);
    path = std::string(p);
    return !path.empty();
}

void BLTrackerItem::EncodePenPic(std::ostream& out) const {
    if (mBrush.dab_type != kCapturedDab) return;
    std::vector<unsigned char> data;
    std::string path;
    std::error_code ec;
    // Domain 3 is tried first, the one restorePenPic writes to, then domain 0. The path ends up
    // empty when neither holds a regular file.
    if (!penPicturePath(3, path) || !std::filesystem::is_regular_file(path, ec))
        if (!penPicturePath(0, path) || !std::filesystem::is_regular_file(path, ec)) path.clear();
    if (path.empty()) {
        // The dab this entry was read with, while its picture has not been written back.
        if (mDab.empty()) return;
        data = mDab;
    } else {
        const auto bytes = std::filesystem::file_size(path, ec);
        // An empty, oversized or unreadable file leaves the dab out; the rest of the entry is
        // still written.
        if (ec || bytes == 0 || bytes > std::uintmax_t(kLargestPenPictureFile)) return;
        try {
            data.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            return;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) return;
    }
    std::vector<char> text;
    try {
        text.resize(size_t(Base64EncodeGetRequiredLength(int(data.size()), 0)) + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Goes in as the buffer's capacity and is then used as the number of characters to write.
    int length = int(text.size());
    // The line breaks and tabs lie inside the attribute value, where an XML parser hands each back
    // as a space.
    out << "\t<captured-dab size=\"" << data.size() << "\" data=\"\n\t\t";
    if (Base64Encode(data.data(), int(data.size()), text.data(), &length, 0))
        out.write(text.data(), length);
    out << "\t\n\"></captured-dab>\n";
}

bool BLTrackerItem::DecodePenPic(const char* text, size_t length, long long size) {
    if (!text || size <= 0 || size > kLargestPenPictureFile || length > size_t(INT_MAX))
        return false;
    // The names are checked before anything is decoded: a dab that could never be written
    // back is not kept.
    if (!brush_name_is_safe(mBrushStyle) || !brush_name_is_safe(mKey)) return false;
    // Counted first: the buffer is never larger than what the text holds, whatever it claims.
    int count = 0;
    // Without an output buffer only the length is worked out. Four characters without padding make
    // 3 bytes, so a stated size of 3 matches and 4 is refused before any memory is taken.
    Base64Decode(text, int(length), nullptr, &count);
    if (count != size) return false;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Base64Decode(text, int(length), bytes.data(), &count) || count != size) return false;
    // Assigned only after a full decode, so a failed call leaves an earlier dab as it was.
    mDab = std::move(bytes);
    // Without an open library the picture is written when the entry is chosen.
    restorePenPic();
    return true;
}

bool BLTrackerItem::restorePenPic() const {
    std::string path;
    if (mDab.empty() || !penPicturePath(3, path)) return false;
    std::error_code ec;
    // A picture that already holds the same bytes is not written again. On error file_size returns
    // the largest possible value, which matches no dab.
    if (std::filesystem::file_size(path, ec) == mDab.size() && !ec) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> there(mDab.size());
        if (in.read(reinterpret_cast<char*>(there.data()), std::streamsize(there.size())) && there == mDab)
            return true;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Written beside and renamed over: a failed write keeps the picture that was there.
    return FSReplaceFileContents(path, mDab.data(), mDab.size()) == noErr;
}

// ---- lists

BLTrackerBuddy::BLTrackerBuddy(const std::string& counterName, TKVStringUTF8* fileName)
    : CListBuddy(false), mCounter(counterName, 0, false) {
    Configure(kSettingsId, GetDefaultMode(), 1, 0);
    // A null name takes the framework's content file name. An empty result from either source
    // falls back to the fixed name below.
    mFileName = fileName ? std::string(fileName->StrGet())
                         : Vexlo::Lumivar::Framework::content_file_name(kTrackerListContent);
    if (mFileName.empty()) mFileName = "Brush Tracker.xml";
}

BLTrackerBuddy::~BLTrackerBuddy() {
    clearAll(true);
    // Empties the slot that points here, so later loads, saves and lookups by name find null and
    // not a destroyed list.
    for (BLTrackerBuddy** slot : {&gMain, &gFavorites})
        if (*slot == this) *slot = nullptr;
}

void BLTrackerBuddy::NotifyUserInterface(bool) {
    // The counter goes up at each notice, so its value differs even when the list is as long as
    // before.
    mCounter.setValue(mCounter.getValue() + 1);
    // The palette's list and its scroll bar show the recent brushes.
    if (this == gMain) update_void_dispatcher(kTrackerCategory, false);
}

BLTrackerItem* BLTrackerBuddy::GetItem(unsigned long index) const {
    // Positions count from 1, and 0 stands for no selection. The other methods rely on the null
    // returned here to reject a bad position.
    return index >= 1 && index <= mItems.size() ? mItems[index - 1].get() : nullptr;
}

const std::vector<UInt32>* BLTrackerBuddy::GetPreviewPicture(unsigned long index) {
    BLTrackerItem* item = GetItem(index);
    return item ? &item->getPicture() : nullptr;
}

bool BLTrackerBuddy::CheckForDuplicate(const BrushDefinition& brush) const {
    // Compares whole brushes, size and colours included, and so is stricter than the brushIsEqual
    // test in addTrackerItem.
    return std::any_of(mItems.begin(), mItems.end(),
                       [&](const auto& item) { return item->getBrush() == brush; });
}

unsigned long BLTrackerBuddy::FindLastLocked() const {
    // Counts the unbroken run of locked entries at the head. The result is both the position of
    // the last one, counted from 1, and the vector index of the first slot below them: with two
    // locked it is 2.
    unsigned long n = 0;
    while (n < mItems.size() && mItems[n] && mItems[n]->IsLocked()) ++n;
    return n;
}

void BLTrackerBuddy::evictPastCapacity() {
    // Cuts from the tail, so entries near the head, the locked ones among them, are the last to
    // go.
    if (mItems.size() > kMaxItems) mItems.resize(kMaxItems);
}

void BLTrackerBuddy::addCurrentBrush() { addTrackerItem(new BLTrackerItem, !mAllowDuplicates, true, true); }

void BLTrackerBuddy::addTrackerItem(BLTrackerItem* raw, bool checkDuplicates, bool atTop,
                                    bool notify) {
    // Ownership is taken at once, so each early return below also frees the entry.
    std::unique_ptr<BLTrackerItem> item(raw);
    if (!item) return;
    // Nothing is recorded while the hook reports a substituted brush tool.
    if (gServices.substituted_brush_tool && gServices.substituted_brush_tool()) return;
    if (checkDuplicates &&
        std::any_of(mItems.begin(), mItems.end(),
                    [&](const auto& held) { return held->brushIsEqual(item->getBrush()); }))
        return;
    if (!place(std::move(item), atTop)) return;
    if (notify) NotifyUserInterface(false);
}

void BLTrackerBuddy::appendItem(BLTrackerItem* item) { place(std::unique_ptr<BLTrackerItem>(item), false); }

bool BLTrackerBuddy::place(std::unique_ptr<BLTrackerItem> item, bool atTop) {
    const unsigned long locked = FindLastLocked();
    // A list full of locked entries takes no more.
    if (locked >= kMaxItems) return false;
    if (atTop)
        mItems.insert(mItems.begin() + long(locked), std::move(item));
    else
        mItems.push_back(std::move(item));
    // On a full list an insertion at the top pushes out the last entry, while an appended entry is
    // itself the one dropped. The caller must not touch its pointer afterwards.
    evictPastCapacity();
    return true;
}

void BLTrackerBuddy::insertTrackerItem(BLTrackerItem* raw, int position) {
    std::unique_ptr<BLTrackerItem> item(raw);
    if (item) {
        insertAt(std::move(item), position);
        evictPastCapacity();
    }
    NotifyUserInterface(false);
}

void BLTrackerBuddy::insertPlaceholder(BLTrackerItem* raw, int position) {
    std::unique_ptr<BLTrackerItem> item(raw);
    // Unlike insertTrackerItem this does not cut the tail, so the list can be longer than
    // kMaxItems until an insertion that does.
    if (item) insertAt(std::move(item), position);
    NotifyUserInterface(false);
}

void BLTrackerBuddy::insertAt(std::unique_ptr<BLTrackerItem> item, int position) {
    // Position 1 is the head. Zero, a negative number or one past the last entry appends.
    if (position < 1 || long(mItems.size()) < position)
        mItems.push_back(std::move(item));
    else
        mItems.insert(mItems.begin() + (position - 1), std::move(item));
}

bool BLTrackerBuddy::DeleteItem(unsigned int index) {
    if (!GetItem(index)) return false;
    mItems.erase(mItems.begin() + long(index - 1));
    NotifyUserInterface(false);
    return true;
}

bool BLTrackerBuddy::SetSelected(unsigned short index) {
    if (!GetItem(index)) return false;
    // Set before OnChange, which reads the selection to find its entry.
    CListBuddy::SetSelected(index);
    OnChange();
    return true;
}

void BLTrackerBuddy::OnChange() {
    BLTrackerItem* item = GetItem(Selected());
    if (!item) return;
    // Copied first: switching the category may reach this list again.
    const BrushDefinition brush = item->getBrush();
    // Own copies as well, since the entry may be gone after the switch; for the same reason it is
    // looked up again before its dab is restored.
    Str255 style, key;
    CopyPascal(style, item->getBrushStyle());
    CopyPascal(key, item->getKey());
    bool moved = false;
    // The category goes first, so that the variant selector is asked for only after the switch.
    if (!SamePascal(style, CurrentBrushSelection::getCategoryKey())) {
        goto_brush_by_key(style, nullptr);
        moved = true;
    }
    if (!SamePascal(key, CurrentBrushSelection::getVariantKey())) {
        CVariantSelector* variants = CVariantSelector::getInstance();
        if (variants->SelectByKey(key)) variants->OnSelectionChanged();
        moved = true;
    }
    // The Brush Creator's selector row follows to the entry's category and variant.
    if (moved) BLCommonTab::updateCurrentBrushSelectors(false);
    // A dab read with the list is the variant's picture again before the brush is built.
    if (BLTrackerItem* chosen = GetItem(Selected())) chosen->restorePenPic();
    // Comes last, so that the entry's own brush ends up current and not the one stored with the
    // variant. It is set even when the variant's key is not found.
    SetCurrentBrush(brush);
}

void BLTrackerBuddy::clearSelected() {
    if (!GetItem(Selected())) return;
    mItems.erase(mItems.begin() + long(Selected() - 1));
    // After the erase the same number means the next entry. Only when the last one went does the
    // selection move: of three entries with 3 selected, 2 is selected next, and an empty list
    // gives 0.
    if (Selected() > mItems.size()) CListBuddy::SetSelected(mItems.size());
    NotifyUserInterface(false);
}

void BLTrackerBuddy::clearAll(bool all) {
    // The selection is dropped even if its entry is locked and stays. No notice is sent; that is
    // left to the caller.
    CListBuddy::SetSelected(0);
    if (all)
        mItems.clear();
    else
        mItems.resize(FindLastLocked());
}

bool BLTrackerBuddy::IsLocked(unsigned long index) const {
    const BLTrackerItem* item = GetItem(index);
    return item && item->IsLocked();
}

bool BLTrackerBuddy::Lock(unsigned long index) {
    BLTrackerItem* item = GetItem(index);
    if (!item || item->IsLocked()) return false;
    item->Lock();
    // The newest pinned entry leads.
    std::rotate(mItems.begin(), mItems.begin() + long(index - 1), mItems.begin() + long(index));
    if (Selected() == index) CListBuddy::SetSelected(1);
    NotifyUserInterface(false);
    return true;
}

bool BLTrackerBuddy::Unlock(unsigned long index) {
    BLTrackerItem* item = GetItem(index);
    if (!item || !item->IsLocked()) return false;
    // Counted before unlocking, so this entry is still included and the result is the place it
    // moves to.
    const unsigned long last = FindLastLocked();
    item->Unlock();
    // Just below the entries still locked.
    auto from = mItems.begin() + long(index - 1), to = mItems.begin() + long(last - 1);
    // With A, B, C locked, unlocking A gives B, C, A: last is 3, and A becomes the first unlocked
    // entry at position 3. The last locked entry needs no move.
    if (from < to) std::rotate(from, from + 1, to + 1);
    if (Selected() == index) CListBuddy::SetSelected(last);
    NotifyUserInterface(false);
    return true;
}

void BLTrackerBuddy::SelectedToggleLock() {
    // With nothing selected IsLocked is false and Lock refuses position 0, so the call has no
    // effect.
    if (IsLocked(Selected()))
        Unlock(Selected());
    else
        Lock(Selected());
}

std::string BLTrackerBuddy::filePath() const {
    const std::string folder = Vexlo::Lumivar::Framework::user_folder_path();
    // An empty path tells callers that there is no user folder, and they then neither read nor
    // write.
    return folder.empty() ? std::string() : folder + "/" + mFileName;
}

void BLTrackerBuddy::writeList(std::ostream& out) {
    out << "<?xml version=\"1.0\"?>\n<lumivar-tracker-list>\n";
    for (auto& item : mItems) item->save_to_XML(out);
    out << "</lumivar-tracker-list>\n";
}

bool BLTrackerBuddy::SaveList() {
    const std::string path = filePath();
    if (path.empty()) return false;
    std::ostringstream text;
    writeList(text);
    const std::string bytes = text.str();
    // A list saved again unchanged (the quit saves it, then its closing does) is not replaced.
    if (FSFileHolds(path, bytes.data(), bytes.size())) return true;
    // Written beside and renamed over: a failed write keeps the old list.
    return FSReplaceFileContents(path, bytes.data(), bytes.size()) == noErr;
}

bool BLTrackerBuddy::readList(const std::string& path) {
    LoadState state;
    state.list = this;
    // The file's header names no encoding, which XML takes as UTF-8. Naming it here makes expat
    // read each byte as one character, which Latin1 later undoes.
    state.parser = XML_ParserCreate("ISO-8859-1");
    if (!state.parser) return false;
    const bool ok = Vexlo::Lumivar::XML::parseXML(state.parser, TKVStringUTF8(path),
                                                  TrackerListStart, TrackerListEnd, &state);
    XML_ParserFree(state.parser);
    return ok;
}

void BLTrackerBuddy::LoadList(bool notify) {
    clearAll(true);
    const std::string path = filePath();
    // The result is not used: entries completed before an error are already in the list and stay
    // there.
    if (!path.empty()) readList(path);
    if (notify) NotifyUserInterface(false);
}

void BLTrackerBuddy::saveVariant() {
    const BLTrackerItem* item = GetItem(Selected());
    if (!item) return;
    // A copy, so the brush does not depend on the entry while the selection is being switched.
    const BrushDefinition brush = item->getBrush();
    // The variant goes into the category the entry was painted with, under its own name; the
    // selection shown comes back afterwards.
    Str255 category, categoryName, variant, variantName;
    CopyPascal(category, CurrentBrushSelection::getCategoryKey());
    CopyPascal(categoryName, CurrentBrushSelection::getCategoryDisplayName());
    CopyPascal(variant, CurrentBrushSelection::getVariantKey());
    CopyPascal(variantName, CurrentBrushSelection::getVariantDisplayName());
    // An entry without a category is saved into the one currently selected.
    if (item->getBrushStyle()[0]) CurrentBrushSelection::setCategory(item->getBrushStyle());
    CurrentBrushSelection::setVariant(item->getKey(), item->getDisplayName());
    {
        // The inner block ends this scope before the earlier category and variant are put back.
        BLStBrushState scope;
        BLBrushController::instance().setCurrentBrush(brush, false, 0.0f);
        if (gServices.save_variant)
            gServices.save_variant();
        else
            do_save_variant();
    }
    CurrentBrushSelection::setCategory(category, categoryName);
    CurrentBrushSelection::setVariant(variant, variantName);
}

void BLTrackerBuddy::AdjustLockVariantWording(MenuRef menu, short item) {
    if (!menu || item < 1) return;
    // The menu's own wording is remembered at the first call, before this method has changed it,
    // and serves for unlocked selections from then on.
    if (!mLockWording[0]) GetMenuItemText(menu, MenuItemIndex(item), mLockWording);
    if (SelectedIsLocked()) {
        Str255 unlock = {0};
        GetIndString(unlock, kTrackerStrings, kUnlockWording);
        // Without the string the item falls back to the remembered wording.
        if (unlock[0]) {
            SetMenuItemText(menu, MenuItemIndex(item), unlock);
            return;
        }
    }
    if (mLockWording[0]) SetMenuItemText(menu, MenuItemIndex(item), mLockWording);
}

bool BLTrackerBuddy::HasSelection() const { return Selected() != 0 && Selected() <= mItems.size(); }

bool BLTrackerBuddy::ContextualMenu(unsigned long index, Point where) {
    // Uses the base class's setter, so a context click selects the entry without running OnChange
    // and switching the brush. A click outside the entries keeps the selection.
    if (GetItem(index)) CListBuddy::SetSelected(index);
    return palette_context_click(nullptr, where, kTrackerListPalette, nullptr, true) != 0;
}

// ---- the named lists

BLTrackerBuddy** get_tracker_buddy(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "main") == 0) return &gMain;
    if (std::strcmp(name, "favorites") == 0) return &gFavorites;
    return nullptr;
}

void load_tracker_list() {
    if (gMain) gMain->LoadList(true);
}

void save_tracker_list() {
    if (gMain) gMain->SaveList();
}

namespace {

// There is no null check here or in the operations below, so callers must pass a list that exists.
BLTrackerBuddy* Buddy(void* buddy) { return static_cast<BLTrackerBuddy*>(buddy); }

}  // namespace

void install_brush_tracker_operations() {
    install_operation("get_tracker_buddy", +[](const char* name) -> void* {
        BLTrackerBuddy** slot = get_tracker_buddy(name);
        // Hands out the list itself; null can mean an unknown name or a list not yet created.
        return slot ? *slot : nullptr;
    });
    install_operation("BLTrackerBuddy::SelectedToggleLock",
                      +[](void* b) { Buddy(b)->SelectedToggleLock(); });
    install_operation("BLTrackerBuddy::clearSelected", +[](void* b) { Buddy(b)->clearSelected(); });
    install_operation("BLTrackerBuddy::HasSelection", +[](void* b) { return Buddy(b)->HasSelection(); });
    install_operation("BLTrackerBuddy::saveVariant", +[](void* b) { Buddy(b)->saveVariant(); });
    install_operation("BLTrackerBuddy::AdjustLockVariantWording",
                      +[](void* b, MenuRef menu, short item) {
                          Buddy(b)->AdjustLockVariantWording(menu, item);
                      });
    // The brush-size keys resize the brush in effect and tell the Brush Creator.
    install_operation("BLBrushController::currentBrushChanged",
                      +[] { BLBrushController::instance().currentBrushChanged(); });
    install_operation("BLTrackerBuddy::clearAll", +[](void* b) {
        // Locked entries at the head stay. The notice follows separately because clearAll sends
        // none.
        Buddy(b)->clearAll(false);
        Buddy(b)->NotifyUserInterface(false);
    });
}
