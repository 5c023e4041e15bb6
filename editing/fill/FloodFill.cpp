/*
 * Keeps a worklist of shadows: doflood seeds it, makerow picks out one row's worth, and
 * visitshadow looks for runs in each shadow and has makeshadows cast further ones. All of it works
 * on file-wide state, so one fill runs at a time and a callback must not start another. Nodes are
 * recycled through the free list until the fill ends.
 */
#include "editing/fill/FloodFill.h"

#include <new>

namespace {

struct Shadow {
    Shadow* next;
    int left, right;  // inclusive
    int row;
    int parent_row;  // the row whose run cast it; equal to row only for the seed
    int ok;          // 0 once an overlap cancelled it
};

struct OutOfShadows {};

flood_inside_fn isInterior = nullptr;
flood_span_fn spanRoutine = nullptr;
flood_run_fn runRoutine = nullptr;

int interiorRun(int x, int y, int dx) {
    if (runRoutine) return runRoutine(x, y, dx);
    int n = 0;
    while (isInterior(x + n * dx, y)) ++n;
    return n;
}
Shadow* pendHead = nullptr;  // newest first
Shadow* rowHead = nullptr;   // the row being examined, sorted by left
Shadow* freeHead = nullptr;
Shadow* seedShadow = nullptr;
int currRow = 0;
bool flood_aborted = false;

void free_list(Shadow*& head) {
    while (head) {
        Shadow* n = head->next;
        delete head;
        head = n;
    }
}

// Out of memory, this empties the row and pending lists and throws; flood_fill then frees the
// shadow being examined and the free list.
void newshadow(int left, int right, int row, int parent_row) {
    Shadow* s = freeHead;
    if (s) {
        freeHead = s->next;
    } else {
        s = new (std::nothrow) Shadow;
        if (!s) {
            free_list(rowHead);
            free_list(pendHead);
            flood_aborted = true;
            throw OutOfShadows{};
        }
    }
    *s = Shadow{pendHead, left, right, row, parent_row, 1};
    pendHead = s;
}

// On the row to be cast on, the pixels beside the run that cast s already ended it, so what sticks
// out starts one further on: 2..12 against a shadow 5..9 leaves 2..3 and 11..12.
void clipshadow(int left, int right, int row, const Shadow* s) {
    if (left < s->left - 1) newshadow(left, s->left - 2, row, s->row);
    if (right > s->right + 1) newshadow(s->right + 2, right, row, s->row);
}

void removeoverlap(Shadow* s) {
    Shadow* q = pendHead;
    while (q && q->row != s->parent_row) q = q->next;
    if (!q) return;
    clipshadow(q->left, q->right, q->row, s);
    if (q->right + 1 < s->right)
        s->left = q->right + 2;
    else
        s->ok = 0;
    q->ok = 0;
}

void makeshadows(int left, int right) {
    const int p = seedShadow->parent_row;
    const int c = currRow;
    if (c > p) {
        newshadow(left, right, c + 1, c);
        clipshadow(left, right, c - 1, seedShadow);
    } else if (c < p) {
        newshadow(left, right, c - 1, c);
        clipshadow(left, right, c + 1, seedShadow);
    } else {
        newshadow(left, right, c + 1, c);
        newshadow(left, right, c - 1, c);
    }
    for (Shadow* s = rowHead; s && right >= s->left; s = s->next)
        if (s->ok) removeoverlap(s);
}

// The first live shadow decides the row. Its row mates are sorted by left edge, which lets
// makeshadows stop at the first one beyond the run; the others go back to pending.
void makerow() {
    Shadow* s = pendHead;
    pendHead = nullptr;
    while (s) {
        Shadow* n = s->next;
        if (!s->ok) {
            s->next = freeHead;
            freeHead = s;
        } else if (!rowHead) {
            currRow = s->row;
            s->next = nullptr;
            rowHead = s;
        } else if (s->row == currRow) {
            Shadow** at = &rowHead;
            while (*at && (*at)->left < s->left) at = &(*at)->next;
            s->next = *at;
            *at = s;
        } else {
            s->next = pendHead;
            pendHead = s;
        }
        s = n;
    }
}

void visitshadow(Shadow* s) {
    for (int x = s->left; x <= s->right; ++x) {
        if (!isInterior(x, currRow)) continue;
        int l = x;
        // Further into the shadow, x - 1 has already answered no, so only the first pixel can
        // extend to the left.
        if (x == s->left) l -= interiorRun(x - 1, currRow, -1);
        const int r = x + interiorRun(x + 1, currRow, 1);
        // r + 1 answered no as well; with the loop's own step the scan resumes at r + 2.
        x = r + 1;
        if (spanRoutine) spanRoutine(l, r, currRow);
        makeshadows(l, r);
    }
}

void doflood(int x, int y) {
    rowHead = pendHead = freeHead = nullptr;
    newshadow(x, x, y, y);
    while (pendHead) {
        makerow();
        while (rowHead) {
            if (flood_aborted) {
                free_list(rowHead);
                free_list(pendHead);
                free_list(freeHead);
                return;
            }
            Shadow* s = rowHead;
            seedShadow = s;
            rowHead = s->next;
            if (s->ok) visitshadow(s);
            s->next = freeHead;
            freeHead = s;
        }
    }
    free_list(freeHead);
}

}  // namespace

int flood_fill(int x, int y, flood_inside_fn inside, flood_span_fn span, flood_run_fn run) {
    isInterior = inside;
    spanRoutine = span;
    runRoutine = run;
    flood_aborted = false;
    seedShadow = nullptr;
    try {
        doflood(x, y);
    } catch (const OutOfShadows&) {
        // The shadow being examined is on no list then.
        delete seedShadow;
        free_list(freeHead);
        seedShadow = nullptr;
        return -1;
    }
    seedShadow = nullptr;
    return flood_aborted ? -1 : 0;
}

void abort_flood() { flood_aborted = true; }
