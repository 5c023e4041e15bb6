/*
 * Builds, checks, holds and reads back the record of where the classic palettes stood, and also
 * loads shared pictures and lays out the property bar. At loading, load_interface_data passes the
 * bytes through verify_PLOC into the single vector behind interface_data(), or fills that vector
 * from the default section table; the get_ functions then answer from it. In the other direction,
 * pack_interface_data reads the live palette queue into a separate vector and leaves the held one
 * alone. RestoreDefaultPalettes draws on both the default table and the held record, so the record
 * must be loaded before it can show the marked sections.
 */
#include "palettes/classic/InterfaceState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"
#include "window/display/Monitors.h"

bool bCallCleanupPalettes = false;

pic_handle std_button_left = nullptr, std_button_right = nullptr, std_button_middle = nullptr;
pic_handle std_button_shadow_left = nullptr, std_button_shadow_right = nullptr, std_button_shadow_middle = nullptr;
short std_button_height = 0, std_button_width_left = 0, std_button_width_right = 0;
short std_button_shadow_width_left = 0, std_button_shadow_width_right = 0;
pic_handle drawer_bottom = nullptr;
// Tells how to read drawer_bottom: one byte a pixel through pic8_pixels when true, 32-bit pixels
// through pic_pixels when false. restore_drawer_bottom changes the picture, this flag and the two
// colours together.
bool drawer_bottom_8_bit = false;
UInt32 drawer_bottom_color_1 = 0, drawer_bottom_color_2 = 0;

namespace {

// A copy of the installed table, so the caller's struct need not outlive the call. A member may be
// null, so test it before calling through it.
InterfaceStateServices g_services;
// create_new_interface_data numbers its group entries from here and RestoreDefaultPaletteGroupings
// looks palettes up from here. Both must start at the same number, or a saved entry would belong
// to a different group's palette.
constexpr short kFirstGroupPalette = 6;
constexpr short kPropertyBar = 3;
constexpr short kBarWidth = 900, kBarHeight = 36, kBarGap = 6;
constexpr long kHeaderSize = sizeof(save_interface_data_header), kEntrySize = sizeof(save_palette_state_info);

struct DefaultSection {
    short palette, index;
    bool open, shown;
    short menu;
};
// Groups are formed from neighbouring rows with the same palette number, so the rows of one group
// must stay together in the list, and a palette number of 0 cannot be used because it means "no
// group yet" to arDefaultScoreCards.
constexpr DefaultSection kDefaultSections[] = {
#define DEFAULT_SECTION(palette, index, open, shown, menu) {palette, index, open != 0, shown != 0, menu},
#include "resources/palettes/default-sections.txt"
#undef DEFAULT_SECTION
};

// The pointer looks into the vector's own storage: assigning or resizing the record makes it
// invalid. Null when there are fewer than the header's 34 bytes.
save_interface_data_header* header_of(std::vector<char>& record) {
    return record.size() >= size_t(kHeaderSize) ? reinterpret_cast<save_interface_data_header*>(record.data())
                                                : nullptr;
}

// The entries a held record has (it was checked when taken).
int entry_count(const std::vector<char>& record) {
    if (record.size() < size_t(kHeaderSize)) return 0;
    const auto* h = reinterpret_cast<const save_interface_data_header*>(record.data());
    // Takes the smaller of the stored count and the number of whole entries the bytes hold, and
    // never less than 0. With 1018 bytes, (1018 - 34) / 492 = 2, so a count of 5 still gives 2.
    return std::max<int>(0, std::min<long>(h->count, long(record.size() - kHeaderSize) / kEntrySize));
}

// Does no range check; i must be below entry_count, or below the count the buffer was sized for.
// Entry 2 starts at 34 + 2 × 492 = 1018.
save_palette_state_info* entry_at(std::vector<char>& record, int i) {
    return reinterpret_cast<save_palette_state_info*>(record.data() + kHeaderSize + long(i) * kEntrySize);
}

Rect window_content(WindowRef w) {
    Rect r{0, 0, 0, 0};
    if (w) GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}


UInt8 color_kind() { return g_services.color_palette_kind ? UInt8(g_services.color_palette_kind() & 0x60) : 0; }

// A picture resource of the file, detached so that it stays when the file closes; null when
// it is missing or does not hold its pixels.
pic_handle detached_picture(ResType type, short id, long channels) {
    // Get1Resource looks in the current resource file alone, so the caller must select the file
    // first.
    Handle h = Get1Resource(type, id);
    if (!h) return nullptr;
    if (!load_pic(h) || !pic_block_sound(*h, GetHandleSize(h), channels)) {
        ReleaseResource(h);
        return nullptr;
    }
    // Once detached, the block is an ordinary handle owned by the caller, which is why
    // free_picture can use DisposeHandle on it. The refused block above is still a resource and
    // goes back through ReleaseResource.
    DetachResource(h);
    return h;
}

void free_picture(pic_handle& pic) {
    if (pic) DisposeHandle(pic);
    pic = nullptr;
}

}  // namespace

void install_interface_state_services(const InterfaceStateServices* services) {
    g_services = services ? *services : InterfaceStateServices{};
}
const InterfaceStateServices& interface_state_services() { return g_services; }

std::vector<char>& interface_data() {
    static std::vector<char> record;
    return record;
}

bool verify_PLOC(const char* bytes, size_t length) {
    // No bytes counts as usable, so that load_interface_data returns true when the settings hold
    // no record and the caller has nothing to remove.
    if (!bytes) return true;
    if (length < size_t(kHeaderSize)) return false;
    save_interface_data_header h;
    // Copied out because the bytes come with no promise of alignment.
    std::memcpy(&h, bytes, sizeof h);
    // The count is trusted only as far as the record's length holds its entries.
    return h.version == kInterfaceStateVersion && h.count >= 0 &&
           length >= size_t(kHeaderSize + long(h.count) * kEntrySize);
}

bool load_interface_data(const char* bytes, size_t length) {
    bCallCleanupPalettes = false;
    const bool usable = verify_PLOC(bytes, length);
    // Three outcomes: good bytes are kept and give true; null bytes give the defaults and true;
    // refused bytes give the defaults and false. The defaults set bCallCleanupPalettes in both of
    // the latter cases.
    if (bytes && usable) {
        interface_data().assign(bytes, bytes + length);
        return true;
    }
    interface_data() = create_new_interface_data();
    bCallCleanupPalettes = true;
    return usable;
}

const std::vector<save_score_card_state>& arDefaultScoreCards() {
    static const std::vector<save_score_card_state> records = [] {
        std::vector<save_score_card_state> out;
        short group = 0;
        for (const DefaultSection& d : kDefaultSections) {
            // A change of palette number closes the group before it. Rows for palettes 6, 6, 7
            // become two records, an end record, one record, an end record; the last end is added
            // after the loop.
            if (group && d.palette != group) out.push_back(save_score_card_state{0, 0, 0, 0, 0});
            group = d.palette;
            out.push_back(save_score_card_state{d.index, UInt8(d.open), UInt8(d.shown), d.menu, 0});
        }
        if (group) out.push_back(save_score_card_state{0, 0, 0, 0, 0});
        return out;
    }();
    return records;
}

// The running default place of the entries made by create_palette_data.
Point g_default_place{100, 100};

// Returns the entry after the one filled, so calls can be chained through an array. The running
// place moves on with each call: from (100, 100) as top and left, the next entry stands at top
// 118, left 94.
save_palette_state_info* create_palette_data(save_palette_state_info* e, short number) {
    std::memset(e, 0, sizeof *e);
    e->number = number;
    e->shown = 1;
    e->current_state = 1;
    e->rect = Rect{g_default_place.v, g_default_place.h, short(g_default_place.v + 100), short(g_default_place.h + 100)};
    g_default_place.v = short(g_default_place.v + 18);
    g_default_place.h = short(g_default_place.h - 6);
    return e + 1;
}

std::vector<char> create_new_interface_data() {
    const auto& records = arDefaultScoreCards();
    // Each group has exactly one end record, so counting the zero indices counts the groups.
    const int groups = int(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.index == 0; }));
    std::vector<char> out;
    out.assign(size_t(kHeaderSize + long(groups + 3) * kEntrySize), 0);
    save_interface_data_header* h = header_of(out);
    h->version = kInterfaceStateVersion;
    h->count = short(groups + 3);
    save_palette_state_info* e = entry_at(out, 0);
    for (short n : {1, 2, 3}) e = create_palette_data(e, n);
    size_t at = 0;
    for (int g = 0; g < groups; ++g) {
        save_palette_state_info* entry = e;
        e = create_palette_data(e, short(kFirstGroupPalette + g));
        // Group entries get an empty rectangle in place of the running one, and start hidden until
        // one of their sections is marked shown.
        entry->rect = Rect{0, 0, 0, 0};
        entry->scroll_offset = 0;
        entry->kind = 1;
        entry->shown = 0;
        int k = 0;
        for (; at < records.size(); ++at) {
            const save_score_card_state& r = records[at];
            // The end record is stored too when there is room, as the test for index 0 comes after
            // the copy. A group that fills all 47 places has no end record, so readers must also
            // stop at kEntrySectionRecords.
            if (k < kEntrySectionRecords) entry->sections[k++] = r;
            if (r.index == 0) break;
            if (r.shown) entry->shown = 1;
        }
        // Steps over the end record, so that the next group starts at its first section.
        ++at;
    }
    return out;
}

short find_snap_borders(Rect r) {
    const Rect m = Monitors::instance().findBestMonitor(r);
    short bits = 0;
    // An edge counts as snapped up to 2 pixels away on either side. A window at left 2, top 0 on a
    // screen whose corner is (0, 0) gives 1 + 2 = 3; at left 3 it would give only 2.
    if (std::abs(r.left - m.left) < 3) bits |= 1;
    if (std::abs(r.right - m.right) < 3) bits |= 4;
    if (std::abs(r.top - m.top) < 3) bits |= 2;
    if (std::abs(r.bottom - m.bottom) < 3) bits |= 8;
    return bits;
}

std::vector<char> pack_interface_data() {
    std::vector<char> out;
    const long n = countqueue(palettes());
    if (n <= 0) return out;
    out.assign(size_t(kHeaderSize + n * kEntrySize), 0);
    save_interface_data_header* h = header_of(out);
    h->version = kInterfaceStateVersion;
    h->count = short(n);
    bool shown = false;
    Rect colorSet{0, 0, 0, 0};
    if (g_services.color_set_window && g_services.color_set_window(&colorSet, &shown)) {
        h->color_set_rect = colorSet;
        h->color_set_shown = shown ? 1 : 0;
    }
    const Point stack = g_services.frame_stack_position ? g_services.frame_stack_position() : Point{0, 0};
    // No place (the window never left where it first opens) is kept as an empty rectangle.
    if (stack.h || stack.v) h->frame_stack_rect = Rect{stack.v, stack.h, short(stack.v + 100), short(stack.h + 100)};
    h->palettes_hidden = palettes_hidden ? 1 : 0;
    h->color_palette_kind = color_kind();
    int i = 0;
    // The queue is a ring whose head is no palette, so the walk ends on coming back to it. The
    // test on i keeps the writes inside the buffer sized from n.
    for (queue* q = palettes()->next; q != palettes() && i < n; q = q->next, ++i) {
        palette* p = palette_of(q);
        save_palette_state_info* e = entry_at(out, i);
        e->number = p->number;
        e->collapsed = p->collapsed;
        e->shown = p->window && IsWindowVisible(p->window) ? 1 : 0;
        const compiled_interface_object* o = palette_window_object(p);
        // A palette without a window object has no earlier state to keep, so its present
        // visibility stands in.
        e->prev_shown = o ? UInt8(o->previous_shown) : e->shown;
        e->rect = window_content(p->window);
        // Without a window the rectangle is all zeros, which could pass for one touching the
        // corner of a screen at (0, 0); hence the plain 0.
        e->snap_borders = p->window ? find_snap_borders(e->rect) : 0;
        e->current_state = p->current_state_number;
        // For other palettes kind and the sections keep the zeros of the cleared buffer, which
        // read as an empty section list.
        if (p->flags & kPaletteScoreCard) {
            e->kind = 1;
            score_card_save_state(p, e->sections, kEntrySectionRecords);
            e->scroll_offset = score_card_scroll_offset(p);
        }
    }
    return out;
}

// True says that a record is held, not that the number was found: without a matching entry out
// keeps what it had, so fill it beforehand. The first match wins here, while
// get_interface_palette_rect takes the last.
bool get_interface_palette_data(short number, save_palette_state_info* out) {
    std::vector<char>& record = interface_data();
    if (record.empty() || !out) return false;
    const int n = entry_count(record);
    for (int i = 0; i < n; ++i)
        if (entry_at(record, i)->number == number) {
            std::memcpy(out, entry_at(record, i), sizeof *out);
            break;
        }
    return true;
}

bool get_interface_palette_rect(short number, Rect* out) {
    std::vector<char>& record = interface_data();
    bool found = false;
    const int n = entry_count(record);
    for (int i = 0; i < n; ++i)
        if (entry_at(record, i)->number == number) {
            if (out) *out = entry_at(record, i)->rect;
            found = true;
        }
    return found;
}

bool get_interface_data_header(save_interface_data_header& out) {
    std::vector<char>& record = interface_data();
    if (!header_of(record)) return false;
    std::memcpy(&out, record.data(), sizeof out);
    return true;
}

// Leaves out as it was when no record is held. An all-zero rectangle means that no position was
// remembered.
void get_frame_stack_rect(Rect* out) {
    save_interface_data_header h;
    if (out && get_interface_data_header(h)) *out = h.frame_stack_rect;
}

void get_color_set_rect(Rect* out, bool* shown) {
    save_interface_data_header h;
    if (!get_interface_data_header(h)) return;
    if (out) *out = h.color_set_rect;
    if (shown) *shown = h.color_set_shown != 0;
}

void RestoreDefaultPaletteGroupings() {
    const auto& records = arDefaultScoreCards();
    short number = kFirstGroupPalette;
    for (size_t at = 0; at < records.size(); ++number) {
        palette* p = CPaletteMgr::GetAt(number);
        if (!p) p = create_empty_score_card_palette(Rect{200, 200, 300, 402});
        const size_t first = at;
        while (at < records.size() && records[at].index != 0) ++at;
        // Moves past the end record before the null check, so a palette that could not be made
        // skips its whole group. The count at - first handed on therefore includes the end record:
        // two sections pass three records.
        ++at;
        if (!p) continue;
        p->width = p->collapsed_width = kSectionWidth + 2;
        if (p->window) {
            Rect port{0, 0, 0, 0};
            GetWindowPortBounds(p->window, &port);
            // Only the width is changed; the window's present height is passed back in.
            SizeWindow(p->window, short(kSectionWidth + 2), short(port.bottom - port.top), true);
        }
        score_card_restore_layout(p, &records[first], int(at - first));
    }
    for (long n = kFirstGroupPalette; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !(p->flags & kPaletteScoreCard)) continue;
        if (score_card_synch(p, true, false)) {
            score_card_auto_resize(p, nullptr, true);
            score_card_redo_scroll_bar(p, true);
            if (p->window) {
                // The widest rectangle 16-bit coordinates can give, so the whole window is redrawn
                // whatever its size or origin.
                Rect all{-32768, -32768, 32767, 32767};
                InvalWindowRect(p->window, &all);
            }
        } else {
            DisposePalette(p);
        }
    }
}

// The sections to show are read from the held record, which has the default grouping only if
// load_interface_data fell back to it. Sections that CScoreCardMgr does not know are passed over.
void RestoreDefaultPalettes() {
    RestoreDefaultPaletteGroupings();
    std::vector<char>& record = interface_data();
    const int n = entry_count(record);
    for (int i = 0; i < n; ++i) {
        const save_palette_state_info* e = entry_at(record, i);
        if (e->kind != 1) continue;
        for (int k = 0; k < kEntrySectionRecords && e->sections[k].index != 0; ++k) {
            if (!e->sections[k].shown) continue;
            if (score_card_object* s = CScoreCardMgr::GetAt(e->sections[k].index))
                ShowHidePaletteWindow(s->owner, true, true, true);
        }
    }
}

void restore_button_parts(short file) {
    for (pic_handle* pic : {&std_button_left, &std_button_right, &std_button_middle, &std_button_shadow_left,
                            &std_button_shadow_right, &std_button_shadow_middle})
        free_picture(*pic);
    const ResFileRefNum saved = CurResFile();
    // detached_picture reads from the current file, so the file is switched for the loop and the
    // caller's choice put back after it.
    UseResFile(file);
    struct Part {
        pic_handle* pic;
        ResType type;
        short id;
        long channels;
    };
    const Part parts[] = {
        {&std_button_left, 'L3BB', 1, 4},        {&std_button_right, 'L3BB', 2, 4},
        {&std_button_middle, 'L3BB', 3, 4},      {&std_narrow_slider, 'L3BB', 4, 4},
        {&std_button_shadow_left, 'L3BS', 4, 1}, {&std_button_shadow_right, 'L3BS', 5, 1},
        {&std_button_shadow_middle, 'L3BS', 6, 1},
    };
    // The order of the table matters because loading ends at the first failure: if the middle
    // picture is missing, left and right are kept, but the narrow slider and the three shadows are
    // not loaded.
    for (const Part& part : parts) {
        pic_handle pic = detached_picture(part.type, part.id, part.channels);
        if (!pic) break;
        *part.pic = pic;
    }
    UseResFile(saved);
    if (std_button_left) std_button_height = pic_height(std_button_left), std_button_width_left = pic_width(std_button_left);
    if (std_button_right) std_button_width_right = pic_width(std_button_right);
    if (std_narrow_slider)
        std_narrow_slider_width = pic_width(std_narrow_slider), std_narrow_slider_height = pic_height(std_narrow_slider);
    if (std_button_shadow_left) std_button_shadow_width_left = pic_width(std_button_shadow_left);
    if (std_button_shadow_right) std_button_shadow_width_right = pic_width(std_button_shadow_right);
}

short drawer_bottom_resource_id(bool systemX) { return systemX ? 8 : 7; }

bool restore_drawer_bottom(const char* bytes, size_t length) {
    // The head is the 8-bit flag at byte 0, the two colours at 2 and 6, rows at 10 and columns at
    // 12, in memory byte order; the pixels follow from 14. A picture of 10 rows by 20 columns
    // needs 814 bytes, or 214 in the 8-bit form.
    constexpr size_t kHead = 14;
    if (!bytes || length < kHead) return false;
    const bool eight = bytes[0] != 0;
    UInt32 c1 = 0, c2 = 0;
    SInt16 rows = 0, columns = 0;
    std::memcpy(&c1, bytes + 2, 4);
    std::memcpy(&c2, bytes + 6, 4);
    std::memcpy(&rows, bytes + 10, 2);
    std::memcpy(&columns, bytes + 12, 2);
    // Negative sizes are raised to 0 first, since converting them to size_t would give huge
    // values.
    const size_t pixels = size_t(std::max<SInt16>(rows, 0)) * size_t(std::max<SInt16>(columns, 0)) * (eight ? 1 : 4);
    // Copied only when the resource holds every pixel its size gives.
    if (rows <= 0 || columns <= 0 || length - kHead < pixels) return false;
    // The 8 more bytes are the picture block's rectangle, four 16-bit values ahead of the pixels.
    if (!RIP_memory_prep(UInt64(pixels + 8))) return false;
    pic_handle pic = eight ? make_new_pic8(rows, columns) : make_new_pic(rows, columns);
    if (!pic) return false;
    std::memcpy(eight ? static_cast<void*>(pic8_pixels(pic)) : static_cast<void*>(pic_pixels(pic)), bytes + kHead, pixels);
    // The old picture is let go only once the new one is made and filled, so a failure before this
    // point leaves the picture, flag and colours matching each other.
    free_picture(drawer_bottom);
    drawer_bottom = pic;
    drawer_bottom_8_bit = eight;
    drawer_bottom_color_1 = c1;
    drawer_bottom_color_2 = c2;
    return true;
}

void resize_property_bar() {
    palette* bar = CPaletteMgr::GetAt(kPropertyBar);
    if (!bar) return;
    for (queue* q = bar->states.next; q != &bar->states; q = q->next) {
        palette_state* s = state_of(q);
        // A page made taller than the bar holds more rows, an object in the row its top lies in;
        // the later rows start where the first row's controls do, right of the tool's divider.
        const short rows = short(std::clamp((s->height - kBarHeight) / kBarRowPitch, 0, 8) + 1);
        // Rows are noted before IdealResize and translate change the bounds they are worked out
        // from.
        std::vector<short> row_of;
        for (TQueue* e = s->objects.next; e != &s->objects; e = e->next)
            row_of.push_back(short(
                std::clamp(static_cast<palette_obj*>(e)->bounds.top / kBarRowPitch, 0, rows - 1)));
        s->width = s->collapsed_width = kBarWidth;
        s->height = s->collapsed_height = short(kBarHeight + (rows - 1) * kBarRowPitch);
        // The next free left position in each row, starting one gap in from the edge.
        std::vector<short> x(size_t(rows), kBarGap);
        bool first = true;
        size_t i = 0;
        for (TQueue* e = s->objects.next; e != &s->objects; e = e->next, ++i) {
            auto* o = static_cast<palette_obj*>(e);
            const short row = row_of[i];
            o->IdealResize();
            const Rect b = o->bounds;
            const short top = short(row * kBarRowPitch);
            // Half of what the object's height leaves of 36: a height of 20 gives 8, so in the
            // second row its top goes to 28 + 8 = 36, which still divides to row 1 next time.
            // Objects that leave no room are set at the row's top.
            const short centred = short((b.top - b.bottom + kBarHeight) / 2);
            const short dv = centred > 0 ? short(top + centred - b.top) : short(top - b.top);
            short& at = x[size_t(row)];
            o->translate(short(at - b.left), dv);
            at = short(at + (b.right - b.left) + ((o->flags & kObjNoGapAfter) ? 0 : kBarGap));
            // Applies only when the divider is the first object of the page, so nothing has yet
            // been placed in the later rows. A divider 4 wide with a gap after it ends at 6 + 4 +
            // 6 = 16, and the other rows start there.
            if (first && row == 0 && o->type == kTypeVerticalDivider)
                for (short r = 1; r < rows; ++r) x[size_t(r)] = at;
            first = false;
        }
    }
}
