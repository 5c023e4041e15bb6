#include "fileio/nozzles/NozzleDescription.h"

#include <cstdio>
#include <cstring>

#include "fileio/formats/IntegerRoot.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

constexpr size_t kMostNoteBytes = 1024;
constexpr SInt16 kMostItems = 1000;

void skip_blanks(char** p) {
    if (!tokenset) init_parsing();
    while (**p && tokenset[UInt8(**p)] == 0) ++*p;
}

// The next word, upper-cased, is the given one.
bool word(char** p, const char* expected) {
    skip_blanks(p);
    char w[64];
    char* at = *p;
    if (!getid(&at, w, true) || std::strcmp(w, expected) != 0) return false;
    *p = at;
    return true;
}

bool count(char** p, SInt16* out) {
    skip_blanks(p);
    return getshort(p, out);
}

bool punctuation(char** p, char c) {
    skip_blanks(p);
    if (**p != c) return false;
    ++*p;
    return true;
}

}  // namespace

int nozzle_grid_fault(NozzleGrid& g, short width, short height) {
    if (g.item_width < 1 || g.item_height < 1) return 1;
    if (width % g.item_width != 0 || height % g.item_height != 0) return 2;
    if (g.index_rank < 1 || g.index_rank > 3) return 3;
    for (SInt16 n : g.rank_items)
        if (n < 1 || n > kMostItems) return 4;
    g.cols = SInt16(width / g.item_width);
    g.rows = SInt16(height / g.item_height);
    SInt32 indexed = 1;
    for (int r = 0; r < g.index_rank; ++r) indexed *= g.rank_items[r];
    if (g.cols < 1 || g.rows < 1 || SInt32(g.cols) * g.rows < indexed) return 5;
    return 0;
}

namespace {

// A described grid serves a picture that holds at least one item across and down and a cell for
// every index of its ranks; spare pixels at its right and bottom edges are no fault. An item size
// or a count below 1 is refused too: it would divide by nothing or index nothing.
bool described_grid_fits(NozzleGrid& g, short width, short height) {
    if (g.item_width < 1 || g.item_height < 1) return false;
    SInt64 indexed = 1;
    for (SInt16 n : g.rank_items) {
        if (n < 1) return false;
        indexed *= n;
    }
    g.cols = SInt16(width / g.item_width);
    g.rows = SInt16(height / g.item_height);
    return g.cols > 0 && g.rows > 0 && SInt64(g.cols) * g.rows >= indexed;
}

}  // namespace

bool read_nozzle_description(const std::string& note, short width, short height, NozzleGrid& g) {
    g.rank_items[0] = g.rank_items[1] = g.rank_items[2] = 1;
    if (note.empty()) return false;
    char text[kMostNoteBytes + 1];
    const size_t n = note.size() < kMostNoteBytes ? note.size() : kMostNoteBytes;
    std::memcpy(text, note.data(), n);
    text[n] = 0;
    char* p = text;
    if (!word(&p, "IMAGE") || !word(&p, "HOSE") || !count(&p, &g.rank_items[0])) return false;
    g.index_rank = 1;
    // A word after the counts that is not BY is left for ITEMS.
    while (g.index_rank < 3 && word(&p, "BY")) {
        if (!count(&p, &g.rank_items[g.index_rank])) return false;
        ++g.index_rank;
    }
    if (!word(&p, "ITEMS") || !punctuation(&p, '(') || !word(&p, "HEIGHT") || !count(&p, &g.item_height) ||
        !punctuation(&p, ',') || !word(&p, "WIDTH") || !count(&p, &g.item_width) || !punctuation(&p, ')'))
        return false;
    skip_blanks(&p);
    if (*p) return false;
    return described_grid_fits(g, width, height);
}

std::string nozzle_description(const NozzleGrid& g) {
    char text[160];
    const int h = g.item_height, w = g.item_width;
    const int a = g.rank_items[0], b = g.rank_items[1], c = g.rank_items[2];
    switch (g.index_rank) {
        case 1: std::snprintf(text, sizeof text, "image hose %d items (height %d, width %d)", a, h, w); break;
        case 2: std::snprintf(text, sizeof text, "image hose %d by %d items (height %d, width %d)", a, b, h, w); break;
        case 3:
            std::snprintf(text, sizeof text, "image hose %d by %d by %d items (height %d, width %d)", a, b, c, h, w);
            break;
        default: return {};
    }
    return text;
}

void nozzle_sheet_grid(SInt32 count, SInt32* rows, SInt32* columns) {
    *rows = *columns = 0;
    if (count < 1) return;
    for (SInt32 n = count;; ++n) {
        SInt32 r = isqrt(n);
        while (r > 1 && n % r != 0) --r;
        if (r < 1) r = 1;
        if (n / (r * r) < 3) {
            *rows = r;
            *columns = n / r;
            return;
        }
    }
}
