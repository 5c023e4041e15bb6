/*
 * Holds the current colour set in one memory block, with its count, layout, lock and changed flag
 * beside it. Files are read line by line into plain entries, which are built into a fresh block
 * that replaces the old one only once it is complete, so a refused file or a failed allocation
 * leaves the set as it was. Changes are then announced by category to the palette objects and the
 * list observer, and to the host through its services. Saving writes the set back as text the same
 * parser reads. The script handlers at the end record and play the opening, making and adding
 * steps through the same functions.
 */
#include "palettes/panels/ColorSets.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "commands/legacy/LegacyOperations.h"
#include "brushes/library/CurrentBrush.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"
#include "platform/system/Sound.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// gCount fixed-size records come first, then a pool of NUL-terminated names. Each record's name
// field is a byte offset from the start of the block, so a block must be built whole when a name
// changes length.
Handle gSet = nullptr;
// take_block sets this together with gSet; a count larger than the block holds would make entries
// read as zero.
SInt16 gCount = 0;
// Travels with the file: color_set_text writes it as MODIFIED, and replace_color_set takes it back
// from there.
bool gChanged = false;
bool gLocked = false;
ColorSetLayout gLayout;
// Kept as a pointer, so the structure must live as long as it is installed. It may be null, and so
// may its callbacks, which is why they are tested before use.
const ColorSetServices* gServices = nullptr;

// Every entry with its name, from the block.
std::vector<ParsedColorSet::Entry> current_entries() {
    // Names are copied out as strings, so the result stays valid after the block is replaced.
    std::vector<ParsedColorSet::Entry> out(size_t(gCount > 0 ? gCount : 0));
    for (SInt16 i = 0; i < gCount; ++i) {
        const set_color e = color_set_entry(i);
        out[size_t(i)] = {e.color, e.alt_color, e.hue_var, e.sat_var, e.val_var, color_set_name(i)};
    }
    return out;
}

// A block of the entries and their names; null when memory runs out.
Handle build_block(const std::vector<ParsedColorSet::Entry>& entries, bool keep_order,
                   const std::vector<SInt32>* orders = nullptr) {
    // One byte more for each name's NUL, so an empty name still takes a byte of the pool.
    size_t names = 0;
    for (const auto& e : entries) names += e.name.size() + 1;
    const size_t records = entries.size() * size_t(kColorSetRecordSize);
    // Cleared memory, with 32 spare bytes at the end. For two entries named "Red" and "", the pool
    // needs 4 + 1 bytes; the first name starts right after the two records and the second 4 bytes
    // later.
    Handle h = NewHandleClear(long(records + names + 32));
    if (!h) return nullptr;
    size_t pool = records;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        set_color r{};
        // The order comes from the caller's list when one is given, which must then have a value
        // for each entry; otherwise it is the position or 0.
        r.order = orders ? (*orders)[i] : keep_order ? SInt32(SInt16(i)) : 0;
        r.color = e.color;
        r.alt_color = e.alt_color;
        r.name = UInt32(pool);
        r.hue_var = e.hue_var;
        r.sat_var = e.sat_var;
        r.val_var = e.val_var;
        std::memcpy(*h + i * size_t(kColorSetRecordSize), &r, sizeof r);
        std::memcpy(*h + pool, e.name.c_str(), e.name.size() + 1);
        pool += e.name.size() + 1;
    }
    return h;
}

// Takes ownership of h and frees the old block, so anything wanted from the old set must be copied
// out before the call.
void take_block(Handle h, size_t count) {
    if (gSet) DisposeHandle(gSet);
    gSet = h;
    gCount = SInt16(count);
}

void tell_changed() {
    if (gServices && gServices->changed) gServices->changed();
}

SInt16 gSortType = 0;
SInt16 gSwatchRowScroll = 0;

// The palette objects of one category told what the set now holds.
void (*gListObserver)() = nullptr;

// Sends the present value of one category, so the state must be updated before the call. Spacing
// and text height are sent as on or off, because their controls only show whether there is any.
void notify(short category) {
    switch (category) {
        case kColorSetListCategory:
            update_void_dispatcher(category, true);
            if (gListObserver) gListObserver();
            break;
        case kColorSetColumnsCategory: update_short_dispatcher(category, gLayout.cols, true); break;
        case kColorSetGridCategory: update_bool_dispatcher(category, gLayout.spacing != 0, true); break;
        case kColorSetTextCategory: update_bool_dispatcher(category, gLayout.textheight != 0, true); break;
        case kColorSetLockCategory: update_bool_dispatcher(category, gLocked, true); break;
        case kColorSetRowsCategory: update_short_dispatcher(category, gLayout.rows, true); break;
        case kColorSetSortCategory: update_short_dispatcher(category, gSortType, true); break;
        case kColorSetHeightCategory: update_short_dispatcher(category, gLayout.height, true); break;
        case kColorSetWidthCategory: update_short_dispatcher(category, gLayout.width, true); break;
        default: break;
    }
}

void notify(std::initializer_list<short> categories) {
    for (short c : categories) notify(c);
}

// Recording and registration share this number, so a recorded addition finds its handler when
// played.
constexpr short kAddColorToken = 119;

// --- The text reader -------------------------------------------------------------------------

struct Cursor {
    // Works on a borrowed range that need not end in NUL. It is copied freely: a function that
    // takes one by value, or a probe made from one, can read ahead without moving the original.
    const char* p;
    const char* end;
    bool at_end() const { return p >= end; }
    // Past the end it gives NUL, so callers can look at several characters without testing the
    // length.
    char peek(size_t k = 0) const { return p + k < end ? p[k] : '\0'; }
    // Blanks are the bytes 1 to 32 except the carriage return, which ends a line. A NUL is not
    // skipped.
    void skip_space() {
        while (p < end && UInt8(*p) >= 1 && UInt8(*p) <= 32 && *p != '\r') ++p;
    }
    // Takes either case; upper must be a capital, since the small letter is found by adding 32.
    bool letter(char upper) {
        skip_space();
        if (p < end && (*p == upper || *p == char(upper + 32))) {
            ++p;
            return true;
        }
        return false;
    }
    bool symbol(char c) {
        skip_space();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Decimal with an optional "-", kept as a signed 16-bit value.
    bool integer(long* out) {
        // Reading goes through q, so on failure p has passed only the blanks and another reader
        // can try the same spot.
        skip_space();
        const char* q = p;
        bool negative = false;
        if (q < end && *q == '-') {
            negative = true;
            ++q;
        }
        if (q >= end || *q < '0' || *q > '9') return false;
        UInt32 v = 0;
        // The value is cut to 16 bits at each digit, so a long run of digits cannot overflow:
        // 70000 ends as 4464, and 40000 becomes -25536 once taken as signed.
        for (; q < end && *q >= '0' && *q <= '9'; ++q) v = (v * 10 + UInt32(*q - '0')) & 0xFFFF;
        if (negative) v = (0x10000 - v) & 0xFFFF;
        *out = SInt16(UInt16(v));
        p = q;
        return true;
    }
    // Reads an optional sign, digits and a fraction, without an exponent. "5", "5." and ".5" are
    // numbers, while a lone "." or sign is not, because at least one digit must be seen.
    bool real(double* out) {
        skip_space();
        const char* q = p;
        bool negative = false;
        if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
        double v = 0;
        bool digits = false;
        for (; q < end && *q >= '0' && *q <= '9'; ++q, digits = true) v = v * 10 + (*q - '0');
        if (q < end && *q == '.') {
            double scale = 0.1;
            for (++q; q < end && *q >= '0' && *q <= '9'; ++q, digits = true, scale /= 10)
                v += (*q - '0') * scale;
        }
        if (!digits) return false;
        // Out-of-range values are held to what a 16.16 number can say.
        if (v > 32767) v = 32767;
        *out = negative ? -v : v;
        p = q;
        return true;
    }
    // A two-letter tag that opens a group: the letters, then directly a space or ":".
    bool tag(char a, char b) {
        skip_space();
        auto is = [](char c, char upper) { return c == upper || c == char(upper + 32); };
        // The third character decides whether this is a group or the start of a name: "AR:" opens
        // one, "Artichoke" does not.
        if (!is(peek(0), a) || !is(peek(1), b) || (peek(2) != ' ' && peek(2) != ':')) return false;
        p += 2;
        return true;
    }
    // The tag leaves its space or colon unread, so "AR:12" and "AR : 12" both go on to the colon
    // test.
    bool tagged_integer(char a, char b, long* out) {
        return tag(a, b) && symbol(':') && integer(out);
    }
    bool tagged_real(char a, char b, double* out) {
        return tag(a, b) && symbol(':') && real(out);
    }
};

// The order must match the words in header_word, whose index is cast to this type; kNoHeader
// doubles as their count.
enum HeaderWord { kRows, kCols, kWidth, kHeight, kTextHeight, kModified, kSpacing, kNoHeader };

// The identifier the line begins with, in upper case; empty when it begins with none.
std::string leading_identifier(Cursor c) {
    c.skip_space();
    std::string word;
    // Digits may follow but not lead, so "ROWS 10" gives ROWS, "r: 255" gives R and "10 ROWS"
    // gives nothing.
    auto starts = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; };
    if (c.at_end() || !starts(*c.p)) return word;
    for (; !c.at_end() && (starts(*c.p) || (*c.p >= '0' && *c.p <= '9')); ++c.p)
        word += char(*c.p >= 'a' && *c.p <= 'z' ? *c.p - 32 : *c.p);
    return word;
}

// The whole word must match, so "ROW" or "ROWS2" is no header.
HeaderWord header_word(const std::string& word) {
    static const char* const kWords[] = {"ROWS", "COLS", "WIDTH", "HEIGHT", "TEXTHEIGHT", "MODIFIED", "SPACING"};
    for (int i = 0; i < kNoHeader; ++i)
        if (word == kWords[i]) return HeaderWord(i);
    return kNoHeader;
}

bool within(long v, long low, long high) { return v >= low && v <= high; }

// A header line's number; false when it has none or it lies outside the limits.
bool read_header(Cursor c, HeaderWord word, long* value) {
    // The cursor still stands at the start of the line, so the word is passed over again to reach
    // the number. Anything after the number is ignored.
    c.skip_space();
    while (!c.at_end() && ((*c.p >= 'A' && *c.p <= 'Z') || (*c.p >= 'a' && *c.p <= 'z') ||
                           (*c.p >= '0' && *c.p <= '9') || *c.p == '_'))
        ++c.p;
    if (!c.integer(value)) return false;
    switch (word) {
        case kRows:
        case kCols: return within(*value, 1, kMaxColorSetRowsOrColumns);
        case kWidth:
        case kHeight: return within(*value, 1, kMaxColorSetSwatchSize);
        case kTextHeight:
        case kSpacing: return within(*value, 0, kMaxColorSetSwatchSize);
        // MODIFIED takes any number, zero meaning unchanged.
        default: return true;
    }
}

// Expects a value read_header has accepted, which is why the casts need no test.
void apply_header(ParsedColorSet* set, HeaderWord word, long value) {
    ColorSetLayout& l = set->layout;
    switch (word) {
        case kRows: l.rows = SInt16(value); break;
        case kCols: l.cols = SInt16(value); break;
        case kWidth: l.width = SInt16(value); break;
        case kHeight: l.height = SInt16(value); break;
        case kTextHeight: l.textheight = SInt16(value); break;
        case kModified: set->modified = value != 0; break;
        case kSpacing: l.spacing = SInt16(value); break;
        default: break;
    }
}

// Adding a half rounds to the nearest step: 0.1 becomes 6554. The cap of 32767 in Cursor::real
// keeps the product within 32 bits.
SInt32 to_fixed(double v) { return SInt32(v * 65536 + 0.5); }

// A colour record; false when the line is not one or a component lies outside 0..255.
bool read_record(Cursor c, bool* has_alt, ParsedColorSet::Entry* e) {
    // The line "R: 255, G:128, B:000 HV:0.10, SV:0.00, VV:0.00 Orange" gives the colour 0xFF8000,
    // a hue variability of 6554 and the name Orange. The alternate colour and variability groups
    // are optional, but must come in that order and before the name.
    long r, g, b;
    if (!(c.letter('R') && c.symbol(':') && c.integer(&r) && c.symbol(',') && c.letter('G') &&
          c.symbol(':') && c.integer(&g) && c.symbol(',') && c.letter('B') && c.symbol(':') &&
          c.integer(&b)))
        return false;
    if (!within(r, 0, 255) || !within(g, 0, 255) || !within(b, 0, 255)) return false;
    e->color = UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
    *has_alt = false;
    // The copy only tests whether the group begins here. Once it has begun, the group must be
    // complete, or the whole line is refused.
    Cursor probe = c;
    if (probe.tag('A', 'R')) {
        long ar, ag, ab;
        if (!(c.tagged_integer('A', 'R', &ar) && c.symbol(',') && c.tagged_integer('A', 'G', &ag) &&
              c.symbol(',') && c.tagged_integer('A', 'B', &ab)))
            return false;
        if (!within(ar, 0, 255) || !within(ag, 0, 255) || !within(ab, 0, 255)) return false;
        e->alt_color = UInt32(ar) << 16 | UInt32(ag) << 8 | UInt32(ab);
        *has_alt = true;
    }
    probe = c;
    if (probe.tag('H', 'V')) {
        double hv, sv, vv;
        if (!(c.tagged_real('H', 'V', &hv) && c.symbol(',') && c.tagged_real('S', 'V', &sv) &&
              c.symbol(',') && c.tagged_real('V', 'V', &vv)))
            return false;
        e->hue_var = to_fixed(hv);
        e->sat_var = to_fixed(sv);
        e->val_var = to_fixed(vv);
    }
    c.skip_space();
    // What is left of the line is the name, inner and trailing blanks included, which is why it
    // has to come last.
    e->name.assign(c.p, size_t(c.end - c.p));
    if (e->name.size() > kMaxColorSetName) e->name.resize(kMaxColorSetName);
    // A NUL would end the name in the block early; the name ends there.
    e->name.resize(std::strlen(e->name.c_str()));
    return true;
}

// Calls line(cursor, number) for each line (runs of line ends count as one, lines cut at 255
// bytes) until it returns false; the number of that line, else 0.
template <typename F>
long each_line(const char* data, size_t size, F&& line) {
    const char* p = data;
    const char* end = data + size;
    long number = 0;
    while (p < end) {
        while (p < end && (*p == '\r' || *p == '\n')) ++p;
        if (p >= end) break;
        const char* start = p;
        while (p < end && *p != '\r' && *p != '\n') ++p;
        ++number;
        // The rest of a long line is dropped, not passed on as another line.
        const size_t length = std::min(size_t(p - start), kMaxColorSetLine);
        if (!line(Cursor{start, start + length}, number)) return number;
    }
    return 0;
}

// Takes the file byte for byte, without cutting lines, as the copy made from the shipped set
// needs.
bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A set file's lines as the parser takes them (cut at its line length, one line end each), up
// to the first record past the most a set holds: the parser refuses that one as too large,
// and a huge file is never read whole.
bool read_set_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->clear();
    std::string line;
    long records = 0;
    bool past_limit = false;
    auto end_line = [&] {
        if (line.empty()) return;
        const Cursor c{line.data(), line.data() + line.size()};
        // Anything that is not a header counts as a record here, well formed or not; judging it is
        // left to the parser.
        if (header_word(leading_identifier(c)) == kNoHeader && ++records > kMaxColorSetSwatches)
            past_limit = true;
        *out += line;
        *out += '\n';
        line.clear();
    };
    char chunk[65536];
    // The last read usually comes up short and ends the loop, but gcount still tells how many
    // bytes it brought, so they are used.
    while (!past_limit && in) {
        in.read(chunk, sizeof chunk);
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n && !past_limit; ++i) {
            if (chunk[i] == '\r' || chunk[i] == '\n')
                end_line();
            else if (line.size() < kMaxColorSetLine)
                line += chunk[i];
        }
    }
    if (in.bad()) return false;
    // A file may end without a line end. When the limit was passed, the line has already been
    // stored and nothing remains to add.
    if (!past_limit) end_line();
    return true;
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty unless the services supply both a folder and a name; callers take an empty path as having
// no default file.
std::string default_path() {
    if (!gServices || !gServices->folder || !gServices->default_name) return std::string();
    const std::string folder = gServices->folder(), name = gServices->default_name();
    return folder.empty() || name.empty() ? std::string() : folder + "/" + name;
}

// Handed to the parser as a plain function, so that names from a file are turned into the names to
// show. Without the service they stay as they are.
std::string show_name(const std::string& name) {
    return gServices && gServices->display_name ? gServices->display_name(name) : name;
}

// The alert gets only the name after the last slash, not the whole path.
void file_alert(const std::string& path) {
    if (gServices && gServices->file_alert) gServices->file_alert(file_name_of(path));
}

void syntax_alert(long line) {
    if (gServices && gServices->syntax_alert) gServices->syntax_alert(line);
}

// The file's text read apart; a refusal is told.
bool parse_or_tell(const std::string& text, const std::string& path, ParsedColorSet* set) {
    // A syntax error is told with its line number, a set that is too large with its file name. On
    // either one *set is left untouched.
    const ColorSetTextResult r = parse_color_set_text(text.data(), text.size(), set, show_name);
    if (r.error == ColorSetTextError::Syntax) syntax_alert(r.line);
    else if (r.error == ColorSetTextError::TooLarge) file_alert(path);
    return r.error == ColorSetTextError::None;
}

// The file at path, or one the user chooses (*path then names it); false when none is had.
bool open_text(std::string* path, std::string* text) {
    // An empty path asks the user. Cancelling the dialog returns false without an alert, while a
    // file that cannot be read is reported.
    if (path->empty()) {
        if (!gServices || !gServices->choose_file || !gServices->choose_file(path)) return false;
        if (!read_set_file(*path, text)) {
            file_alert(*path);
            return false;
        }
        return true;
    }
    if (read_set_file(*path, text)) return true;
    file_alert(*path);
    return false;
}

}  // namespace

Handle& current_color_set() { return gSet; }
SInt16& colors_in_current_set() { return gCount; }
bool color_set_changed() { return gChanged; }
const ColorSetLayout& color_set_layout() { return gLayout; }
bool color_set_locked() { return gLocked; }
// Goes through update_color_set_lock so that the layout's controls follow the new state.
void set_color_set_locked(bool locked) {
    gLocked = locked;
    update_color_set_lock();
}

// Returns a copy, so it stays good when the block moves or is replaced. An index outside the set,
// or a block too short for the record, gives zeros.
set_color color_set_entry(SInt16 index) {
    set_color e{};
    if (!gSet || !*gSet || index < 0 || index >= gCount ||
        GetHandleSize(gSet) < kColorSetRecordSize * (index + 1L))
        return e;
    std::memcpy(&e, *gSet + kColorSetRecordSize * index, sizeof e);
    return e;
}

UInt32 color_set_color(SInt16 index) { return color_set_entry(index).color; }

std::string color_set_name(SInt16 index) {
    if (!gSet || !*gSet || index < 0 || index >= gCount) return std::string();
    const set_color e = color_set_entry(index);
    const long size = GetHandleSize(gSet);
    // Both the offset and the closing NUL must lie inside the block. Otherwise the name reads as
    // empty and no byte past the end is touched.
    if (long(e.name) >= size) return std::string();
    const char* s = *gSet + e.name;
    const void* nul = std::memchr(s, 0, size_t(size - long(e.name)));
    return nul ? std::string(s, static_cast<const char*>(nul) - s) : std::string();
}

// A single row or column stays a strip: 1 by 5 with 6 entries becomes 1 by 6. It also shrinks, 1
// by 10 with 3 entries becoming 1 by 3. Other shapes gain rows only when short: 4 by 5 with 21
// entries needs (21 + 4) / 5 = 5 rows.
ColorSetLayout grown_color_set_layout(ColorSetLayout l, long n) {
    if (l.rows < 1) l.rows = 1;
    if (l.cols < 1) l.cols = 1;
    if (l.rows == 1 && l.cols >= n - 1)
        l.cols = SInt16(std::max<long>(n, 1));
    else if (l.cols == 1 && l.rows >= n - 1)
        l.rows = SInt16(std::max<long>(n, 1));
    // Whatever the shape, no entry is left out of the grid.
    if (long(l.rows) * l.cols < n) l.rows = SInt16((n + l.cols - 1) / l.cols);
    return l;
}

namespace {
// The product is limited as well as each side, so a wide grid can be refused although its entries
// alone would fit.
bool layout_fits(const ColorSetLayout& l) {
    return l.rows >= 1 && l.cols >= 1 && l.rows <= kMaxColorSetRowsOrColumns &&
           l.cols <= kMaxColorSetRowsOrColumns && long(l.rows) * l.cols <= kMaxColorSetSwatches;
}
}  // namespace

// Adds all the entries or none. The limits and the new block are settled before the set is
// touched, so false means that nothing changed.
bool append_to_color_set(const std::vector<ParsedColorSet::Entry>& added) {
    if (added.empty()) return true;
    std::vector<ParsedColorSet::Entry> entries = current_entries();
    std::vector<SInt32> orders(entries.size() + added.size(), 0);
    // The old entries keep the order numbers they had; the new ones get 0.
    for (size_t i = 0; i < entries.size(); ++i) orders[i] = color_set_entry(SInt16(i)).order;
    const long n = long(entries.size() + added.size());
    const ColorSetLayout grown = grown_color_set_layout(gLayout, n);
    if (n > kMaxColorSetSwatches || !layout_fits(grown)) return false;
    entries.insert(entries.end(), added.begin(), added.end());
    Handle h = build_block(entries, false, &orders);
    if (!h) return false;
    take_block(h, entries.size());
    gLayout = grown;
    gChanged = true;
    // The rows and columns go out before the list, so its observers meet a layout already
    // announced.
    notify({kColorSetRowsCategory, kColorSetColumnsCategory, kColorSetListCategory});
    tell_changed();
    return true;
}

// Returns true when the colour is in the set afterwards, whether it was added now or already
// there. A locked set refuses with an alert unless a script plays in full.
bool add_color_to_color_set(UInt32 colour) {
    if (gLocked && !full_playback) {
        if (gServices && gServices->locked_alert) gServices->locked_alert();
        return false;
    }
    // The top byte is dropped, so that the comparison and the stored colour use only red, green
    // and blue.
    colour &= 0x00FFFFFF;
    for (SInt16 i = 0; i < gCount; ++i)
        if (color_set_color(i) == colour) {
            // A colour already present beeps and is neither added again nor recorded.
            SysBeep(1);
            return true;
        }
    // The swatch keeps the brush's colour variability, which picking it gives back.
    ParsedColorSet::Entry e;
    e.color = colour;
    e.alt_color = 0xFFFFFFFF;
    // Turns a fraction into 16.16, rounded: 0.25 becomes 16384.
    const auto fixed = [](float v) { return SInt32(v * 65536 + 0.5f); };
    e.hue_var = fixed(bdef.h_jitter);
    e.sat_var = fixed(bdef.s_jitter);
    e.val_var = fixed(bdef.v_jitter);
    // A set as large as a set may be takes no more; a block that cannot grow is told.
    if (gCount + 1L > kMaxColorSetSwatches || !layout_fits(grown_color_set_layout(gLayout, gCount + 1L))) return false;
    // The count and the grid were tested just above, so what can still fail is the memory for the
    // new block.
    if (!append_to_color_set({e})) {
        color_set_memory_alert();
        return false;
    }
    // The new swatch is selected and scrolled into sight.
    ShowEntry(SInt16(gCount - 1));
    // Recorded only after the swatch is in, so a refused addition leaves no trace in the script.
    rec_token(kAddColorToken);
    return true;
}

bool add_current_color_to_color_set() { return add_color_to_color_set(brush_primary_color()); }

// Skips colours already in the set and repeats within the given list. When the rest does not fit,
// entries are dropped from the end and the addition tried again, so the earliest colours are the
// ones kept.
void add_colors_to_set(const UInt32* colours, long count) {
    if (!colours) return;
    std::vector<ParsedColorSet::Entry> added;
    for (long i = 0; i < count; ++i) {
        const UInt32 c = colours[i] & 0x00FFFFFF;
        bool present = false;
        for (SInt16 k = 0; k < gCount && !present; ++k) present = color_set_color(k) == c;
        for (const auto& a : added) present = present || a.color == c;
        if (present) continue;
        ParsedColorSet::Entry e;
        e.color = c;
        e.alt_color = 0xFFFFFFFF;
        added.push_back(e);
    }
    // What does not fit is left out, as one colour too many would be.
    while (!added.empty() && !append_to_color_set(added)) added.pop_back();
}

// Leaves no block at all and sends no notices, unlike make_empty_color_set, which leaves an empty
// block and tells the palettes.
void clear_color_set() {
    take_block(nullptr, 0);
    gChanged = false;
    gLocked = false;
    gLayout = ColorSetLayout();
}

bool make_empty_color_set() {
    // Allocated before the old set is let go, so a failure keeps it. The block is not null even
    // with no entries.
    Handle h = NewHandleClear(32);
    if (!h) return false;
    take_block(h, 0);
    gLayout = ColorSetLayout();
    gChanged = true;
    gLocked = false;
    notify({kColorSetHeightCategory, kColorSetWidthCategory, kColorSetRowsCategory, kColorSetColumnsCategory,
            kColorSetSortCategory, kColorSetLockCategory});
    // Set back before the list notice, so that the palette draws the new set from its first row.
    gSwatchRowScroll = 0;
    notify(kColorSetListCategory);
    update_color_set_lock();
    tell_changed();
    return true;
}

// Writes what parse_color_set_text reads: the header words must be those of header_word, and the
// name ends the line because the reader takes everything up to there. Variability keeps two
// decimals, so 6554 is written as 0.10 and finer steps are lost. The alternate colour is not
// written.
std::string color_set_text() {
    std::string out;
    char line[400];
    const std::pair<const char*, long> header[] = {
        {"ROWS", gLayout.rows},         {"COLS", gLayout.cols},         {"WIDTH", gLayout.width},
        {"HEIGHT", gLayout.height},     {"TEXTHEIGHT", gLayout.textheight},
        {"MODIFIED", gChanged ? 1 : 0}, {"SPACING", gLayout.spacing}};
    for (const auto& [word, value] : header) {
        std::snprintf(line, sizeof line, "%s %ld\n", word, value);
        out += line;
    }
    for (SInt16 i = 0; i < gCount; ++i) {
        const set_color e = color_set_entry(i);
        std::snprintf(line, sizeof line, "R: %03d, G:%03d, B:%03d HV:%1.2f, SV:%1.2f, VV:%1.2f %s\n",
                      int(e.color >> 16 & 0xFF), int(e.color >> 8 & 0xFF), int(e.color & 0xFF),
                      e.hue_var / 65536.0, e.sat_var / 65536.0, e.val_var / 65536.0,
                      color_set_name(i).substr(0, kMaxColorSetName).c_str());
        out += line;
    }
    return out;
}

ColorSetTextResult parse_color_set_text(const char* data, size_t size, ParsedColorSet* out,
                                        std::string (*rename)(const std::string&)) {
    // Filled in a local set and moved to *out at the very end, so the caller's set stays as it was
    // after an error.
    ParsedColorSet set;
    // What a file gets for the header lines it leaves out.
    set.layout = ColorSetLayout{10, 10, 36, 32, 18, 2};
    ColorSetTextResult result;
    // No data counts as an empty text, which gives a set without entries and no error.
    if (!data) size = 0;
    bool too_many = false;
    result.line = each_line(data, size, [&](Cursor c, long) {
        const HeaderWord word = header_word(leading_identifier(c));
        // Headers may stand anywhere, even between records, and a repeated one overrides the
        // earlier. One with a missing or out-of-range number refuses the file.
        if (word != kNoHeader) {
            long value = 0;
            if (!read_header(c, word, &value)) return false;
            apply_header(&set, word, value);
            return true;
        }
        // Sets the flag and returns false in one step. The flag is what later tells a set that is
        // too large from a line that cannot be read.
        if (set.entries.size() >= size_t(kMaxColorSetSwatches)) return !(too_many = true);
        ParsedColorSet::Entry e;
        bool has_alt = false;
        if (!read_record(c, &has_alt, &e)) return false;
        // Without a group of its own, the alternate colour is the main one.
        if (!has_alt) e.alt_color = e.color;
        // The shown name may be longer than the one in the file, so it is cut to the limit again.
        if (rename) e.name = rename(e.name).substr(0, kMaxColorSetName);
        set.entries.push_back(std::move(e));
        return true;
    });
    if (result.line) {
        result.error = too_many ? ColorSetTextError::TooLarge : ColorSetTextError::Syntax;
        return result;
    }
    // A header smaller than its records is corrected, not refused: 2 rows of 3 with 7 records
    // become 3 rows.
    set.layout = grown_color_set_layout(set.layout, long(set.entries.size()));
    if (!layout_fits(set.layout)) {
        result.error = ColorSetTextError::TooLarge;
        return result;
    }
    if (out) *out = std::move(set);
    return result;
}

ColorSetTextResult parse_appended_color_set_text(const char* data, size_t size,
                                                 std::vector<ParsedColorSet::Entry>* out) {
    // More lenient than the full parser, because only the records matter here. Layout headers are
    // read and passed over, and so are lines that begin with no identifier. The entries reach *out
    // only when the whole text was accepted.
    std::vector<ParsedColorSet::Entry> entries;
    ColorSetTextResult result;
    if (!data) size = 0;
    bool too_many = false;
    result.line = each_line(data, size, [&](Cursor c, long) {
        const std::string word = leading_identifier(c);
        if (word.empty()) return true;
        long value = 0;
        const HeaderWord header = header_word(word);
        // A header word without a valid number falls through to read_record, which refuses it, and
        // the text is reported as a syntax error.
        if (header != kNoHeader && read_header(c, header, &value)) return true;
        if (entries.size() >= size_t(kMaxColorSetSwatches)) return !(too_many = true);
        ParsedColorSet::Entry e;
        bool has_alt = false;
        if (!read_record(c, &has_alt, &e)) return false;
        if (!has_alt) e.alt_color = 0;
        entries.push_back(std::move(e));
        return true;
    });
    if (result.line)
        result.error = too_many ? ColorSetTextError::TooLarge : ColorSetTextError::Syntax;
    else if (out) *out = std::move(entries);
    return result;
}

// Nothing of the old set is given up until the new block exists. After that, the layout, changed
// flag, lock and sort type are all set before the palettes are told.
bool replace_color_set(const ParsedColorSet& set) {
    if (set.entries.size() > size_t(kMaxColorSetSwatches) || !layout_fits(set.layout)) return false;
    // The order numbers are the positions, so the sequence in the file can be found again after
    // sorting.
    Handle h = build_block(set.entries, true);
    if (!h) return false;
    take_block(h, set.entries.size());
    gLayout = set.layout;
    gChanged = set.modified;
    gLocked = false;
    gSortType = 0;
    append_color_set_updatedispatchers();
    tell_changed();
    return true;
}

void install_color_set_services(const ColorSetServices* services) { gServices = services; }

// Sends the lock's state to its control and then enables or disables those of the layout. It has
// to follow every change of gLocked.
void update_color_set_lock() {
    notify(kColorSetLockCategory);
    // The layout's controls take no changes while the set is locked.
    for (short c : {kColorSetColumnsCategory, kColorSetGridCategory, kColorSetTextCategory, kColorSetRowsCategory,
                    kColorSetSortCategory, kColorSetHeightCategory, kColorSetWidthCategory})
        enable_disable_objects_in_updt_cat(!gLocked, c, true);
}

void append_color_set_updatedispatchers() {
    notify({kColorSetHeightCategory, kColorSetWidthCategory, kColorSetRowsCategory, kColorSetColumnsCategory,
            kColorSetTextCategory, kColorSetGridCategory, kColorSetLockCategory, kColorSetSortCategory});
    // Comes after the values have been sent; the scroll is then reset before the list is told.
    update_color_set_lock();
    gSwatchRowScroll = 0;
    notify(kColorSetListCategory);
}

SInt16 color_set_sort_type() { return gSortType; }

// Stores the layout and nothing else; telling the palettes is left to the caller, through
// notify_color_set.
void set_color_set_layout(const ColorSetLayout& layout) { gLayout = layout; }
void set_color_set_changed() {
    gChanged = true;
    tell_changed();
}
void set_color_set_sort_type(SInt16 type) { gSortType = type; }
// A reference, so the palette can scroll by writing to it.
SInt16& color_set_row_scroll() { return gSwatchRowScroll; }
void notify_color_set(short category) { notify(category); }
void set_color_set_list_observer(void (*observer)()) { gListObserver = observer; }
// With no alert installed, the deletion counts as confirmed.
bool color_set_delete_confirmed() { return !gServices || !gServices->delete_alert || gServices->delete_alert(); }
void color_set_locked_alert() {
    if (gServices && gServices->locked_alert) gServices->locked_alert();
}

void color_set_memory_alert() {
    if (gServices && gServices->memory_alert) gServices->memory_alert();
}

void color_set_empty_alert() {
    if (gServices && gServices->empty_alert) gServices->empty_alert();
}
std::vector<ParsedColorSet::Entry> color_set_entries() { return current_entries(); }

// Swaps in the entries with the given order numbers, one for each. The layout, the changed flag
// and the notices are left to the caller. On false the old block is still in place.
bool rebuild_color_set(const std::vector<ParsedColorSet::Entry>& entries, const std::vector<SInt32>& orders) {
    if (orders.size() != entries.size()) return false;
    Handle h = build_block(entries, false, &orders);
    if (!h) return false;
    take_block(h, entries.size());
    return true;
}

void toggle_color_set_lock() {
    gLocked = !gLocked;
    update_color_set_lock();
}

std::string color_set_default_path() { return default_path(); }

bool save_color_set(bool to_default) {
    std::string path = default_path();
    if (!to_default) {
        // The default name is offered in the dialog, and path starts as the default path until the
        // user's choice replaces it.
        const std::string name = gServices && gServices->default_name ? gServices->default_name() : "";
        if (!gServices || !gServices->choose_save_file || !gServices->choose_save_file(name, &path))
            return false;
    }
    // Saving to the default without a folder or name installed ends here.
    if (path.empty()) return false;
    // Written beside, on the disk, and moved over, so a failed write or a crash leaves the old
    // file or the new one whole.
    const std::string text = color_set_text();
    if (FSReplaceFileContents(path, text.data(), text.size()) != noErr) return false;
    // The order just written is the one a later load will number from 0, so the set no longer
    // counts as sorted.
    gSortType = 0;
    notify({kColorSetHeightCategory, kColorSetWidthCategory, kColorSetRowsCategory, kColorSetColumnsCategory,
            kColorSetSortCategory, kColorSetListCategory});
    tell_changed();
    return true;
}

// False only when a changed set could not be saved, which callers take as a reason to leave it in
// place.
bool test_color_set_changes() { return !gChanged || save_color_set(true); }

// An empty path lets the user choose the file. The old set is saved first, and the new text is
// read and parsed in full before anything is replaced.
bool read_color_set(const std::string& given) {
    if (!test_color_set_changes()) return false;
    // save_color_set does not clear gChanged, so the question comes even though the set was just
    // saved. Answer 2 cancels, 3 appends to the set, and any other goes on to replace it.
    if (gChanged && gServices && gServices->replace_alert) {
        const short answer = gServices->replace_alert();
        if (answer == 2) return false;
        if (answer == 3) {
            append_existing_color_set();
            return true;
        }
    }
    std::string path = given, text;
    if (!open_text(&path, &text)) return false;
    ParsedColorSet set;
    if (!parse_or_tell(text, path, &set)) return false;
    // The parser has already held the set to its limits, so a refusal here means that memory ran
    // out.
    if (!replace_color_set(set)) {
        if (gServices && gServices->memory_alert) gServices->memory_alert();
        return false;
    }
    // A set chosen by the user is kept as the default one from now on.
    if (given.empty()) save_color_set(true);
    return true;
}

namespace {
// The same numbers are used to record and to register, so a recorded step is played by its own
// handler.
constexpr short kOpenColorSetToken = 122, kNewColorSetToken = 118, kColorSetNameElement = 38;

// A played open names the file as recorded: the default one, which an open through the dialog
// has just rewritten.
void rec_color_set_change() {
    const std::string name = gServices && gServices->default_name ? gServices->default_name() : "";
    Str255 p{};
    p[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(p + 1, name.data(), p[0]);
    rec_pascal_string(kOpenColorSetToken, p);
}
}  // namespace

// Recorded only when a set was opened, so a cancelled dialog leaves nothing in the script.
bool open_existing_color_set() {
    if (!read_color_set(std::string())) return false;
    rec_color_set_change();
    return true;
}

bool append_color_set(const std::string& given) {
    // A locked set refuses silently, unless a script plays in full.
    if (gLocked && !full_playback) return false;
    std::string path = given, text;
    if (!open_text(&path, &text)) return false;
    std::vector<ParsedColorSet::Entry> entries;
    // The whole file is read apart before the first entry is added, so a bad line near its end
    // adds nothing.
    const ColorSetTextResult r = parse_appended_color_set_text(text.data(), text.size(), &entries);
    if (r.error == ColorSetTextError::TooLarge) file_alert(path);
    if (r.error != ColorSetTextError::None) {
        if (r.error == ColorSetTextError::Syntax) syntax_alert(r.line);
        return false;
    }
    if (!append_to_color_set(entries)) {
        file_alert(path);
        return false;
    }
    // Each appended colour is recorded as an added one.
    for (size_t i = 0; i < entries.size(); ++i) rec_token(kAddColorToken);
    // A locked set gets this far only in full playback, and is left unlocked.
    gLocked = false;
    gChanged = true;
    // append_to_color_set told only of rows, columns and list; this sends the remaining
    // categories, among them the lock.
    append_color_set_updatedispatchers();
    return true;
}

bool append_existing_color_set() { return append_color_set(std::string()); }

bool new_color_set() {
    // The old set is saved before it is emptied; if that fails it stays, and no new one is made.
    if (!test_color_set_changes()) return false;
    if (make_empty_color_set()) {
        rec_token(kNewColorSetToken);
        return true;
    }
    if (gServices && gServices->memory_alert) gServices->memory_alert();
    return false;
}

bool load_default_color_set() {
    // A path that is not empty also proves that gServices is installed, which the shipped-file
    // lookup below relies on.
    const std::string path = default_path();
    if (path.empty()) return false;
    // An empty copy is what a crash leaves of a first start's not yet on the disk: none.
    FSForgetLostInstall(path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // A first start: the user's copy is made from the shipped set, whole or not at all, and
        // made again should a crash lose it.
        std::string text;
        const std::string shipped = gServices->shipped_file ? gServices->shipped_file() : "";
        if (shipped.empty() || !read_file(shipped, &text)) return false;
        // Has to come before the write, so that a crash in between is already covered.
        FSBeginFreshInstall(path);
        if (FSReplaceFileContents(path, text.data(), text.size()) != noErr) return false;
    }
    std::string text;
    // The fresh copy is read back through the same path as an existing file, so both starts meet
    // the same limits and alerts.
    if (!read_set_file(path, &text)) return false;
    ParsedColorSet set;
    if (!parse_or_tell(text, path, &set)) return false;
    return replace_color_set(set);
}

// Makes these actions callable by name. The lambdas drop the results, so a caller by name does not
// learn of a refusal, and the plus turns each into a plain function pointer.
void install_color_set_operations() {
    install_operation("open_existing_color_set", +[] { open_existing_color_set(); });
    install_operation("append_existing_color_set", +[] { append_existing_color_set(); });
    install_operation("new_color_set", +[] { new_color_set(); });
    install_operation("save_color_set", +[](bool to_default) { save_color_set(to_default); });
    install_operation("toggle_color_set_lock", +[] { toggle_color_set_lock(); });
    install_operation("add_color_to_color_set", +[] { add_current_color_to_color_set(); });
}

// One function serves each stage of the command, chosen by mode: registering itself, reading the
// typed line into a token, writing the token as text, playing it and listing its elements. A mode
// it does not know returns true.
bool proc_color_set_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char name[256];
    switch (mode) {
        case kScriptRegister:
            register_keyword("open_color_set", proc_color_set_change);
            register_token(kOpenColorSetToken, proc_color_set_change, 513);
            return true;
        case kScriptTextToToken:
            // The line must hold a quoted name and nothing after it.
            if (!text || !input_qstring(text, name) || !assure_eol(text)) return false;
            rec_pascal_string_direct(c, kOpenColorSetToken, name);
            return true;
        case kScriptTokenToText: {
            if (!session_get_pascal_string(c, h, name)) return false;
            // The first byte of name is its length. A token holding Reds comes out as
            // open_color_set "Reds", the form the text reader takes back.
            const std::string line =
                "open_color_set \"" + std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\"\n";
            script_output(line.c_str());
            return true;
        }
        case kScriptPlay: {
            if (!session_get_pascal_string(c, h, name)) return false;
            const std::string file(reinterpret_cast<const char*>(name + 1), name[0]);
            // Only a name in the colour-set folder, never a path out of it.
            if (file.empty() || file.find('/') != std::string::npos || file == "." || file == ".." || !gServices ||
                !gServices->folder)
                return true;
            // Recorded again only when the set was opened. A failed open still returns true.
            if (read_color_set(gServices->folder() + "/" + file)) rec_pascal_string(kOpenColorSetToken, name);
            return true;
        }
        case kScriptListElements: {
            // Taken before the string is read from the channel. The length passed on counts the
            // length byte, so Reds gives 5.
            const long offset = get_session_offset(c);
            if (!session_get_pascal_string(c, h, name)) return false;
            add_sl_pascal_string(kColorSetNameElement, offset, short(name[0] + 1));
            return true;
        }
        default:
            return true;
    }
}

// The command has no operand, so its text is the bare word, and anything else on the line refuses
// it.
bool proc_new_color_set(short mode, session_channel* c, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("new_color_set", proc_new_color_set);
            register_token(kNewColorSetToken, proc_new_color_set, 1);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_direct(c, kNewColorSetToken);
            return true;
        case kScriptTokenToText:
            script_output("new_color_set\n");
            return true;
        case kScriptPlay:
            // Goes through the same function as the menu, so the old set is saved first here too.
            new_color_set();
            return true;
        default:
            return true;
    }
}

// The token carries no colour, which is why its text is the word alone.
bool proc_add_color_to_color_set(short mode, session_channel* c, token_header*, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("add_color", proc_add_color_to_color_set);
            register_token(kAddColorToken, proc_add_color_to_color_set, 1);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_direct(c, kAddColorToken);
            return true;
        case kScriptTokenToText:
            script_output("add_color\n");
            return true;
        case kScriptPlay:
            // The current colour, whatever colour the recording added.
            add_current_color_to_color_set();
            return true;
        default:
            return true;
    }
}

void install_color_set_scripts() {
    // Static, so the table outlives the call; the count given below must match its length.
    static const script_handler handlers[] = {proc_color_set_change, proc_new_color_set, proc_add_color_to_color_set};
    add_script_handlers(handlers, 3);
}
