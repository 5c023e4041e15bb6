// Hostile selection paths: every reader takes any text over a tree of layers made here (nested
// open and closed groups, a shape with a hole) without reading past a list or a point block,
// and whatever it selected writes a path that reads back; from there on the path reads back to
// itself (the first read may name a current layer hidden in a closed group, which no path
// written names).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../editing/shapes/ShapeMaker.h"
#include "document/canvas/Canvas.h"
#include "editing/shapes/SelectionPaths.h"

namespace {

using namespace shape_maker;

canvas* tree() {
    static canvas* c = [] {
        auto* d = new canvas;
        d->is_document = 1;
        d->height = d->width = 100;
        d->AppendChild(Polygon({{1, 1}, {9, 1}, {9, 9}}));
        cruiser_group* open = make_empty_cruiser_group(nullptr, TKVStringUTF8("Open"));
        open->group_open = 1;
        d->AppendChild(open);
        open->AppendChild(Polygon({{20, 20}, {30, 20}, {30, 30}}, true));
        open->AppendChild(WithMember(Oval(50, 50, 20, 20), Oval(50, 50, 5, 5)));
        cruiser_group* inner = make_empty_cruiser_group(nullptr, TKVStringUTF8("Inner"));
        open->AppendChild(inner);
        inner->AppendChild(Polygon({{60, 60}, {70, 60}, {70, 70}}));
        d->AppendChild(make_empty_cruiser_group(nullptr, TKVStringUTF8("Empty")));
        canvas::main_buffer = d;
        return d;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    canvas* c = tree();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (interpret_item_selection_path(c, text, size & 1)) {
        const std::string again = create_item_selection_path(c);
        if (again.size() & 1 || !interpret_item_selection_path(c, again, false)) std::abort();
        const std::string settled = create_item_selection_path(c);
        if (!interpret_item_selection_path(c, settled, false) || create_item_selection_path(c) != settled)
            std::abort();
    }
    if (interpret_full_selection_path(c, text)) {
        const std::string again = create_full_selection_path(c);
        if (again.size() & 1 || !interpret_full_selection_path(c, again) || create_full_selection_path(c) != again)
            std::abort();
    }
    if (cruiser* found = interpret_single_selection_path(text))
        if (interpret_single_selection_path(create_specific_selection_path(found)) != found) std::abort();
    shape* s = nullptr;
    short index = 0, code = 0;
    if (interpret_control_point_path(text, &s, &index, &code)) {
        if (index < 0 || index >= s->count) std::abort();
        shape* back = nullptr;
        short i2 = 0, c2 = 0;
        if (!interpret_control_point_path(control_point_path(s, index, code), &back, &i2, &c2) || back != s ||
            i2 != index || c2 != code)
            std::abort();
    }
    return 0;
}
