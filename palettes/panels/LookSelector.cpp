#include "palettes/panels/LookSelector.h"

#include <memory>

#include "brushes/library/BrushLooks.h"
#include "commands/legacy/LegacyOperations.h"

namespace {

constexpr short kCurrentBrushLook = 135;
constexpr short kLookSettingsId = 7;
constexpr UInt8 kLooksKind = 7;

std::unique_ptr<CLookDropDown> g_instance;

}  // namespace

CLookDropDown::CLookDropDown() : CBrushListDropDown(kLookSettingsId, kLooksKind, kCurrentBrushLook) {}

CLookDropDown* CLookDropDown::getInstance() {
    if (!g_instance) g_instance = std::make_unique<CLookDropDown>();
    return g_instance.get();
}

void CLookDropDown::finalize() { g_instance.reset(); }

CBrushListControl* CLookDropDown::model(bool) const { return CLookSelector::getInstance(); }

void draw_look_selector(quickdraw_rect_object* object, Rect*) { draw_brush_list(CLookDropDown::getInstance(), object); }

void look_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    brush_list_hit(CLookDropDown::getInstance(), object, event);
}

void install_look_selector_operations() {
    install_operation("draw_look_selector", draw_look_selector);
    install_operation("look_selector_hit", look_selector_hit);
}
