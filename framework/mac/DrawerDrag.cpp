/*
 * Starts drags of the drawer's brushes and turns square pixel tables into images. DoDrawerDragDrop
 * makes the drag, lists it in own_drags and blocks in TrackDrag; receivers called meanwhile can
 * ask is_drawer_drag about the drag they were handed. The two functions share that list, which
 * holds a drag only while it is tracked.
 */
#include "framework/mac/DrawerDrag.h"

#include <cstdlib>
#include <cstring>

#include "framework/FrameworkServices.h"
#include "platform/core/Ticks.h"
#include "platform/dnd/Drag.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
// The drags the drawer is tracking, innermost last.
std::vector<DragRef>& own_drags() {
    static std::vector<DragRef> drags;
    return drags;
}

void release_pixels(void*, const void* data, size_t) { std::free(const_cast<void*>(data)); }
}  // namespace

CGImageRef image_of_pixels(const std::vector<UInt32>& pixels, int side) {
    if (side <= 0 || pixels.size() != size_t(side) * size_t(side)) return nullptr;
    const size_t size = pixels.size() * 4;
    // The image may outlive the vector, so it gets its own copy. 30 x 30 pixels make 900 words or
    // 3600 bytes, in rows of 120 bytes.
    void* copy = std::malloc(size);
    if (!copy) return nullptr;
    std::memcpy(copy, pixels.data(), size);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, copy, size, release_pixels);
    if (!provider) {
        // Without a provider release_pixels will never run, so the copy is freed here.
        std::free(copy);
        return nullptr;
    }
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(size_t(side), size_t(side), 8, 32, size_t(side) * 4, rgb,
                                     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little,
                                     provider, nullptr, false, kCGRenderingIntentDefault);
    CGColorSpaceRelease(rgb);
    // The image keeps its own hold on the provider; the copy is freed when the last hold goes,
    // which is now if no image was made.
    CGDataProviderRelease(provider);
    return image;
}

bool is_drawer_drag(DragRef drag) {
    for (DragRef d : own_drags())
        if (d == drag) return true;
    return false;
}

bool DoDrawerDragDrop(const DrawerDragData& data, CGImageRef image, const ::Point* point,
                      const EventModifiers* modifiers, bool zoomBack) {
    EventRecord event{};
    event.what = mouseDown;
    event.when = TickCount();
    if (point) {
        event.where = *point;
        LocalToGlobal(&event.where);
    } else {
        GetGlobalMouse(&event.where);
    }
    event.modifiers = modifiers ? *modifiers : EventModifiers(GetCurrentKeyModifiers());
    DragRef drag = nullptr;
    bool ok = NewDrag(&drag) == noErr && drag;
    if (ok) {
        const std::vector<UInt8> bytes = data.toFlavor();
        ok = bytes.size() > DrawerDragData::kNamesSize &&
             AddDragItemFlavor(drag, 1, DrawerDragData::kFlavor, bytes.data(), Size(bytes.size()),
                               0) == noErr;
        if (ok && image) {
            CGImageRef opaque = premultiplied_image(image, 1.0f);
            const HIPoint offset{-double(CGImageGetWidth(image)) / 2,
                                 -double(CGImageGetHeight(image)) / 2};
            ok = opaque && SetDragImageWithCGImage(drag, opaque, &offset,
                                                   kDragOpaqueTranslucency) == noErr;
            CGImageRelease(opaque);
        }
        if (!zoomBack) ChangeDragBehaviors(drag, kDragBehaviorNone, kDragBehaviorZoomBackAnimation);
        // Listed before tracking, since receivers are called from inside TrackDrag, and taken off
        // before disposal, so that a disposed reference never matches. Drags can nest, so the
        // newest is the one removed.
        own_drags().push_back(drag);
        TrackDrag(drag, &event, nullptr);
        own_drags().pop_back();
        DisposeDrag(drag);
    }
    SetThemeCursor(kThemeArrowCursor);
    return ok;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
