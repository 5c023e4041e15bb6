// Hostile drag payloads dropped on a document window: the input is the drag's attributes and its
// items' flavours. A drag is taken only when every item is a layer drag or a picture from another
// window; then each picture item becomes a layer of at most 4,096 pixels a side, and a refused
// drag adds nothing. Nothing may read past a flavour's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "platform/ui/MacWindows.h"
#include "window/document/DocDrop.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"

namespace {

// Input: one byte of attributes, then flavours, each a type byte, an item byte, a big-endian
// length and that many bytes (fewer at the end).
constexpr FlavorType kTypes[4] = {kPictureFlavor, kLayerFlavor, FOUR_CHAR_CODE("TEXT"), FOUR_CHAR_CODE("hfs ")};

long layers(canvas* c) { return countqueue(&c->children); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool tiles = ITileManager::instance()->init_tiles();
    if (!tiles || size < 1 || size > 400000) return 0;
    if (!new_file(120, 90, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr) || buffers.empty()) return 0;
    canvas* doc = buffers.back();
    DragRef drag = nullptr;
    if (NewDrag(&drag) != noErr) std::abort();
    const DragAttributes a = (data[0] & 7) | kDragInsideSenderApplication;
    for (size_t at = 1, flavours = 0; at + 4 <= size && flavours < 16; ++flavours) {
        const FlavorType type = kTypes[data[at] & 3];
        const DragItemRef item = DragItemRef(data[at + 1] & 7);
        size_t n = (size_t(data[at + 2]) << 8) | data[at + 3];
        at += 4;
        if (n > size - at) n = size - at;
        AddDragItemFlavor(drag, item, type, data + at, Size(n), 0);
        at += n;
    }
    const long before = layers(doc);
    const bool valid = valid_edit_win_drag(drag, a);
    OSErr answer;
    {
        SavePortHelper port(doc->window);
        Rect content;
        GetWindowBounds(doc->window, kWindowContentRgn, &content);
        answer = drop_pictures_on(doc->edit_area, drag, a, Point{short(content.top + 30), short(content.left + 40)});
    }
    if (!valid && (answer != dragNotAcceptedErr || layers(doc) != before)) std::abort();
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        const Rect& b = cruiser::FromLink(q)->bounds;
        if (b.right - b.left < 1 || b.right - b.left > 4096 || b.bottom - b.top < 1 || b.bottom - b.top > 4096)
            std::abort();
    }
    DisposeDrag(drag);
    close_all_documents(false);
    return 0;
}
