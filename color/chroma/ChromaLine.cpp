/*
 * Edits, lays out, checks, recalls and stores a line of ChromaScript elements. The layout methods
 * and the syntax check all walk from kChromaLineInset, adding each label's width plus one pixel,
 * so mouse hits, marks and hints agree only when given the same width function. The history is a
 * ring: save fills the slot at the cursor, init_recall works out the oldest and newest slots, and
 * next walks back between them, so init_recall has to follow a save before recall starts. Storing
 * packs the line into fixed-size records and files them as a named resource, with the target file
 * current only during the call.
 */
#include "color/chroma/ChromaLine.h"

#include <algorithm>
#include <cstring>

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

enum : SInt16 { kEnd = 0, kArgument = 2, kOpen = 3, kClose = 4 };

element deselected(element e) {
    e.selected = 0;
    return e;
}

}  // namespace

void ChromaLine::insert(const element& e, size_t at) {
    deselect_all();
    // A position past the end becomes an append; unclamped, the iterator below would point outside
    // the vector.
    at = std::min(at, elts.size());
    // The caller's element is const, so the selection mark goes on a copy, which ends up as the
    // only selected element.
    element copy = e;
    copy.selected = 1;
    elts.insert(elts.begin() + long(at), copy);
}

bool ChromaLine::delete_selected() {
    const size_t before = elts.size();
    elts.erase(std::remove_if(elts.begin(), elts.end(), [](const element& e) { return e.selected != 0; }), elts.end());
    return elts.size() != before;
}

void ChromaLine::deselect_all() {
    for (element& e : elts) e.selected = 0;
}

bool ChromaLine::move(size_t from, size_t to) {
    // Positions are gaps between elements: gap `from` and gap `from + 1` are the two sides of the
    // element itself, so moving there changes nothing.
    if (from >= elts.size() || to > elts.size() || to == from || to == from + 1) return false;
    const element e = elts[from];
    elts.erase(elts.begin() + long(from));
    // Erasing shifts every gap to its right down by one. With A B C D, from 0 and to 3, the erase
    // leaves B C D, `to` becomes 2 and the result is B C A D: A lands before D, as asked.
    if (to > from) --to;
    elts.insert(elts.begin() + long(to), e);
    return true;
}

void ChromaLine::end_line() {
    if (!elts.empty() && elts.back().code == kEnd) return;
    elts.push_back(make_element(kEnd));
    elts.back().list = 1;
}

// Sums in int and caps at 32767, so a very long line cannot wrap to a negative position. With
// widths 20 and 30, element 2 starts at 4 + 21 + 31 = 56.
short ChromaLine::left_of(size_t i, const chroma_label_width& width) const {
    int x = kChromaLineInset;
    for (size_t k = 0; k < i && k < elts.size(); ++k) x += width(elts[k]) + 1;
    return short(std::min(x, 32767));
}

size_t ChromaLine::insertion_point(short mouse_x, const chroma_label_width& width, short* mark_x) const {
    int x = kChromaLineInset;
    for (size_t i = 0; i < elts.size(); ++i) {
        const short w = width(elts[i]);
        // The left half of a box means before it, the right half after it. A box 20 wide at x 4
        // has its middle at 14: a mouse at 14 gives this gap, at 15 the next one. The mark goes in
        // the one-pixel space left of the box.
        if (x + w / 2 >= mouse_x) {
            if (mark_x) *mark_x = short(x - 1);
            return i;
        }
        x += w + 1;
    }
    if (mark_x) *mark_x = short(std::min(x - 1, 32767));
    return elts.size();
}

int ChromaLine::pick(short mouse_x, const chroma_label_width& width) const {
    int x = kChromaLineInset;
    for (size_t i = 0; i < elts.size(); ++i) {
        const short w = width(elts[i]);
        // Both ends count, so the separating pixel belongs to the box on its left: a box 20 wide
        // at 4 takes 4 to 24 and the next starts at 25. Left of the inset or past the last box
        // gives -1.
        if (mouse_x >= x && mouse_x <= x + w) return int(i);
        x += w + 1;
    }
    return -1;
}

// Returns the first hint found from the left and looks no further than the end element. Only
// neighbouring pairs and the first element are examined.
chroma_hint line_syntax_check(const ChromaLine& line, const chroma_label_width& width) {
    int x = kChromaLineInset;
    for (size_t i = 0; i < line.elts.size(); ++i) {
        const element& e = line.elts[i];
        const short w = width(e);
        if (e.code == kEnd) return {};
        // A leading argument's hint is drawn just past its box, a leading parenthesis's at the
        // box's own left edge.
        if (i == 0 && e.code == kArgument) return {32, short(x + w + 1)};
        if (i == 0 && e.code == kOpen) return {30, short(x)};
        if (i + 1 < line.elts.size()) {
            const SInt16 next = line.elts[i + 1].code;
            // An operator may open a group ("red = (green + blue) / 2"); only a comma after one
            // is wrong. After a closing parenthesis neither may follow.
            const bool wrong = next == kArgument || (next == kOpen && e.code == kClose);
            if (wrong) {
                short message = 0;
                switch (e.code) {
                    case kClose: message = 21; break;
                    case 7: message = 25; break;
                    case 8: message = 22; break;
                    case 10: message = 23; break;
                    case 11: message = 24; break;
                    case 12: message = 26; break;
                    case 13: message = 27; break;
                    case 14: message = 28; break;
                    case 15: message = 29; break;
                    default: break;
                }
                // A code without a message of its own gives no hint, and the walk goes on to the
                // next pair.
                if (message) return {message, short(x + w + 1)};
            }
        }
        x += w + 1;
    }
    return {};
}

void ChromaHistory::save(const std::vector<element>& line) {
    if (line.empty()) return;
    std::vector<element>& slot = slots_[cur_];
    // Once all slots are used, the cursor stands on the oldest line, which the next save
    // overwrites. After nine saves slot 0 holds the ninth, the cursor is 1 and the count stays at
    // 8.
    cur_ = short((cur_ + 1) % kChromaHistorySlots);
    n_ = short(std::min<int>(n_ + 1, kChromaHistorySlots));
    slot.clear();
    for (const element& e : line) slot.push_back(deselected(e));
}

void ChromaHistory::init_recall() {
    // % keeps the sign of its left operand, hence the added slot count and the second %. With the
    // cursor at 1 and 8 lines, 1 - 8 = -7 becomes slot 1, the oldest; the newest is slot 0.
    first_ = short(((cur_ - n_) % kChromaHistorySlots + kChromaHistorySlots) % kChromaHistorySlots);
    last_ = short(((cur_ - 1) % kChromaHistorySlots + kChromaHistorySlots) % kChromaHistorySlots);
    trav_ = last_;
}

bool ChromaHistory::next(std::vector<element>* line) {
    if (n_ == 0 || !line) return false;
    // A swap, not a copy: the line being edited takes the recalled line's slot, so going round the
    // ring brings it back. That slot can therefore hold an end element, selections or nothing at
    // all, which the steps below allow for.
    std::swap(*line, slots_[trav_]);
    // Steps towards older lines and jumps from the oldest to the newest, never entering unused
    // slots.
    trav_ = trav_ == first_ ? last_ : short((trav_ + kChromaHistorySlots - 1) % kChromaHistorySlots);
    if (!line->empty() && line->back().code == kEnd) line->pop_back();
    for (element& e : *line) e.selected = 0;
    return true;
}

ChromaHistory& chroma_line_history() {
    static ChromaHistory* history = new ChromaHistory;  // lives for the process
    return *history;
}

std::vector<unsigned char> encode_chroma_program(const std::vector<element>& line) {
    // The count is stored as a signed 16-bit number, so elements beyond 32767 are left out.
    const size_t n = std::min<size_t>(line.size(), 32767);
    // Zero filling also covers the tail of short labels, so no stray memory reaches the file.
    std::vector<unsigned char> out(2 + kChromaRecordSize * n, 0);
    const SInt16 count = SInt16(n);
    std::memcpy(out.data(), &count, 2);
    for (size_t i = 0; i < n; ++i) {
        unsigned char* r = out.data() + 2 + kChromaRecordSize * i;
        const element& e = line[i];
        // Bytes 0 - 7 held the in-memory links: meaningless in a file, written as zero.
        r[8] = 0;
        r[9] = e.list;
        std::memcpy(r + 10, &e.code, 2);
        std::memcpy(r + 12, &e.value, 2);
        // The label starts at byte 15 of a 46-byte record, leaving room for exactly 31 characters;
        // a longer one would run into the next record.
        const unsigned char len = std::min<unsigned char>(e.label[0], 31);
        r[14] = len;
        std::memcpy(r + 15, e.label + 1, len);
    }
    return out;
}

bool decode_chroma_program(const unsigned char* data, size_t size, std::vector<element>* line) {
    if (!data || !line || size < 2) return false;
    SInt16 count = 0;
    std::memcpy(&count, data, 2);
    // The count is believed only when the data holds that many records.
    if (count < 0 || size_t(count) > (size - 2) / kChromaRecordSize) return false;
    std::vector<element> out;
    out.reserve(size_t(count));
    for (SInt16 i = 0; i < count; ++i) {
        const unsigned char* r = data + 2 + kChromaRecordSize * size_t(i);
        element e;
        e.list = r[9] <= 4 ? r[9] : 0;
        std::memcpy(&e.code, r + 10, 2);
        std::memcpy(&e.value, r + 12, 2);
        const unsigned char len = std::min<unsigned char>(r[14], 31);
        e.label[0] = len;
        std::memcpy(e.label + 1, r + 15, len);
        out.push_back(e);
    }
    *line = std::move(out);
    return true;
}

namespace {

template <class F>
auto in_file(short file, F body) {
    const short saved = CurResFile();
    UseResFile(file);
    // The destructor puts the earlier file back on every way out of body, including the early
    // returns in the lambdas below.
    struct Back {
        short saved;
        ~Back() { UseResFile(saved); }
    } back{saved};
    return body();
}

}  // namespace

bool chroma_program_exists(short file, const unsigned char* name) {
    if (file < 0 || !name) return false;
    return in_file(file, [&] {
        // With loading off, the lookup finds the resource without reading its data. The setting is
        // global, so it goes back on at once, or later lookups would get empty handles.
        SetResLoad(false);
        Handle h = Get1NamedResource(kChromaProgramType, name);
        SetResLoad(true);
        if (h) ReleaseResource(h);
        return h != nullptr;
    });
}

bool store_chroma_program(short file, const unsigned char* name, const std::vector<element>& line) {
    if (file < 0 || !name) return false;
    return in_file(file, [&] {
        if (Handle old = Get1NamedResource(kChromaProgramType, name)) {
            // RemoveResource only takes the entry out of the map; the memory remains and has to be
            // disposed of. Removing the old entry first keeps a lookup by name from finding two.
            RemoveResource(old);
            DisposeHandle(old);
        }
        const std::vector<unsigned char> bytes = encode_chroma_program(line);
        Handle h = nullptr;
        if (PtrToHand(bytes.data(), &h, long(bytes.size())) != noErr || !h) return false;
        AddResource(h, kChromaProgramType, Unique1ID(kChromaProgramType), name);
        if (ResError() != noErr) {
            // A handle that was not added still belongs to this function.
            DisposeHandle(h);
            return false;
        }
        const OSErr err = WriteAndDetachResource(h);
        DisposeHandle(h);
        UpdateResFile(file);
        return err == noErr;
    });
}

bool fetch_chroma_program(short file, const unsigned char* name, std::vector<element>* line) {
    if (file < 0 || !name || !line) return false;
    return in_file(file, [&] {
        Handle h = Get1NamedResource(kChromaProgramType, name);
        if (!h) return false;
        // Detaching makes the handle ours, so DisposeHandle can free it without leaving the
        // resource map pointing at freed memory.
        DetachResource(h);
        const Size size = GetHandleSize(h);
        const bool ok = *h && size > 0 &&
                        decode_chroma_program(reinterpret_cast<const unsigned char*>(*h), size_t(size), line);
        DisposeHandle(h);
        return ok;
    });
}

bool remove_chroma_program(short file, const unsigned char* name) {
    if (file < 0 || !name) return false;
    return in_file(file, [&] {
        Handle h = Get1NamedResource(kChromaProgramType, name);
        if (!h) return false;
        RemoveResource(h);
        DisposeHandle(h);
        UpdateResFile(file);
        return ResError() == noErr;
    });
}

std::vector<std::vector<unsigned char>> chroma_program_names(short file) {
    std::vector<std::vector<unsigned char>> out;
    if (file < 0) return out;
    in_file(file, [&] {
        SetResLoad(false);
        const short n = Count1Resources(kChromaProgramType);
        // Resource indexes start at 1. Releasing a handle frees only its memory, so the indexes
        // hold still during the loop.
        for (short i = 1; i <= n; ++i) {
            Handle h = Get1IndResource(kChromaProgramType, i);
            if (!h) continue;
            ResID id = 0;
            ResType type = 0;
            Str255 name = {0};
            GetResInfo(h, &id, &type, name);
            // Copies the length byte and the characters: a three-letter name gives four bytes.
            out.emplace_back(name, name + 1 + name[0]);
            ReleaseResource(h);
        }
        SetResLoad(true);
        return 0;
    });
    return out;
}
