// Hostile lens fields and dabs: a small field of any words (no numbers and infinities among them),
// a dab of any centre, size, push, kind and strength, and a stroke through any points, worked as
// the layer works them, never read or write outside the field or convert a value out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugins/builtin/LiquidLens/LensField.h"

namespace {

// Fills a small field of two planes from the input, lays one dab on it directly, reads one value,
// lays a stroke's dabs through a callback, then renders row by row, all on the same two planes.
// Row access goes through get_row and put_row, which abort on a span outside the plane, so a wrong
// request stops the run even where the memory happens to be valid.
struct plane {
    std::vector<uint32_t> words;
    int columns = 0;
};

void get_row(void* c, int row, int column, int count, uint32_t* out) {
    auto* p = static_cast<plane*>(c);
    // With 5 columns, column 3 and count 2 pass, while count 3 reaches 6 and aborts instead of
    // running into the next row.
    if (column < 0 || count < 0 || column + count > p->columns || row < 0 ||
        size_t(row + 1) * size_t(p->columns) > p->words.size())
        std::abort();
    std::memcpy(out, p->words.data() + size_t(row) * size_t(p->columns) + size_t(column), size_t(count) * 4);
}
void put_row(void* c, int row, int column, int count, const uint32_t* in) {
    auto* p = static_cast<plane*>(c);
    if (column < 0 || count < 0 || column + count > p->columns || row < 0 ||
        size_t(row + 1) * size_t(p->columns) > p->words.size())
        std::abort();
    std::memcpy(p->words.data() + size_t(row) * size_t(p->columns) + size_t(column), in, size_t(count) * 4);
}

struct reader {
    const uint8_t* d;
    size_t n;
    float f() {
        float v = 0;
        // Fewer than four bytes left give 0 and stay unread, so b() can still take them.
        if (n >= 4) {
            std::memcpy(&v, d, 4);
            d += 4;
            n -= 4;
        }
        return v;
    }
    uint8_t b() {
        if (!n) return 0;
        --n;
        return *d++;
    }
};

uint32_t sample(void*, int32_t, int32_t) { return 0x00808080u; }

struct laid {
    const liquid_lens::lens_field* f;
    float scale;
    liquid_lens::dab_buffer* buffer;
};
void lay(void* c, const liquid_lens::lens_dab& d) {
    auto* l = static_cast<laid*>(c);
    liquid_lens::apply_dab(*l->f, d, l->scale, *l->buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace liquid_lens;
    reader r{data, size};
    // Sizes run from 1 to 24: a byte of 23 gives 24, a byte of 24 gives 1.
    const int rows = 1 + r.b() % 24, columns = 1 + r.b() % 24;
    plane h{std::vector<uint32_t>(size_t(rows * columns)), columns}, v = h;
    for (auto* p : {&h, &v})
        for (uint32_t& w : p->words) w = uint32_t(r.b()) << 24 | uint32_t(r.b()) << 16 | uint32_t(r.b()) << 8 | r.b();
    const lens_field f{{&h, rows, columns, get_row, put_row}, {&v, rows, columns, get_row, put_row}};
    const float x = r.f(), y = r.f(), radius = r.f(), smoothness = r.f(), dx = r.f(), dy = r.f(), scale = r.f();
    const uint8_t kind = r.b() % 8, invert = r.b() & 1;
    dab_buffer buffer;
    lens_dab d;
    if (make_dab(d, x, y, radius, smoothness, kind, invert, dx, dy)) apply_dab(f, d, scale, buffer);
    float u, w;
    vector_field_value(f, r.f(), r.f(), u, w);
    // The stroke gets this by address, so it must outlive s.
    laid l{&f, scale, &buffer};
    lens_stroke s(r.f(), r.f(), r.f(), scale, kind, invert, lay, &l);
    s.first_point(r.f(), r.f());
    // The limit of three also ends the loop when one to three bytes remain, since f() never
    // consumes those.
    for (int i = 0; i < 3 && r.n; ++i) s.next_point(r.f(), r.f(), r.f());
    std::vector<uint32_t> rh, rv, out(static_cast<size_t>(columns));
    // Both values run from -128 to 127, well beyond a field of at most 24 a side; exhausted input
    // gives -128.
    for (int row = 0; row < rows; ++row) render_span(f, int(r.b()) - 128, int(r.b()) - 128, row, 0, columns, sample, nullptr, rh, rv, out.data());
    return 0;
}
