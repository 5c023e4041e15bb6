#include "tests/checks/LayerCommitCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeDefaults.h"
#include "platform/events/KeyCodes.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

// Each layer kind goes through the same five steps once it is made.
enum { kCommit, kDrag, kEnter, kOpenEdit, kUndo, kPerKind };

enum {
    kNew,
    kTextClick,
    kTextType,
    kTextSteps,
    kShapeTool = kTextSteps + kPerKind,
    kShapeDrag,
    kShapeSteps,
    kWaterLayer = kShapeSteps + kPerKind,
    kWaterStroke,
    kWaterSteps,
    kDropClick = kWaterSteps + kPerKind,
    kDropType,
    kDrop,
    kNewLayer,
    kLayerStroke,
    kLayerMask,
    kGroup,
    kCollapse,
    kNameClick,
    kNameType,
    kRename,
    kSave,
    kClose,
    kReopen,
    kStepCount
};

const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a click with the text tool placed a text",
    "typing made a text layer",
    "choosing the transform tool on the text layer asked, and Yes made it an image layer",
    "a corner drag is pending on the committed text",
    "Enter scaled the committed text's pixels",
    "the Edit menu was opened",
    "Edit > Undo gave the committed text its pixels from before the transform",
    "the rectangle shape tool was chosen",
    "a drag made a filled rectangle shape",
    "choosing the transform tool on the shape asked, and Yes made it an image layer",
    "a corner drag is pending on the committed shape",
    "Enter scaled the committed shape's pixels",
    "the Edit menu was opened",
    "Edit > Undo gave the committed shape its pixels from before the transform",
    "Layers > New Watercolor Layer made a watercolour layer",
    "Wet > Wet Diffuse laid dye into it",
    "choosing the transform tool on the watercolour layer asked, and Yes made it an image layer",
    "a corner drag is pending on the committed watercolour",
    "Enter scaled the committed watercolour's pixels",
    "the Edit menu was opened",
    "Edit > Undo gave the committed watercolour its pixels from before the transform",
    "a click with the text tool placed a second text",
    "typing made a second text layer",
    "Layers > Drop left the text's glyphs in the canvas and no text layer",
    "Layers > New Layer made an image layer",
    "Basics > Felt Subtractive painted a stroke into it",
    "Layers > Create Layer Mask gave it a mask, whose right half the check sets to hide",
    "Layers > Group put the masked layer into a group",
    "Layers > Collapse made one image layer that shows the member masked",
    "a click with the text tool placed a third text",
    "typing made a third text layer",
    "Layers > Layer Attributes renamed the text layer",
    "File > Save As saved the document",
    "File > Close closed it",
    "File > Open opened it again with every layer, its kind and its name",
};

// What the layer list holds: each item's kind and name, top level first.
std::vector<std::pair<short, std::string>> items_of(canvas* doc) {
    std::vector<std::pair<short, std::string>> out;
    if (!doc) return out;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        out.emplace_back(cruiser::FromLink(q)->kind, std::string(cruiser::FromLink(q)->name));
    return out;
}

struct Check : CheckProgress {
    std::vector<std::pair<short, std::string>> saved_items;
    std::string saved;
    std::vector<UInt32> committed;
    Rect committed_bounds{0, 0, 0, 0};
    Rect text_bounds{0, 0, 0, 0};
    int dark_before = 0;
};
Check* gCheck = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "layer commit", why); }
void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "layer commit", title, item);
}
int rows(canvas* doc, double f) { return check_row(doc, f); }
int cols(canvas* doc, double f) { return check_column(doc, f); }

std::string rect_text(const Rect& r) {
    char t[80];
    std::snprintf(t, sizeof t, "(%d, %d)-(%d, %d)", r.left, r.top, r.right, r.bottom);
    return t;
}

// The current layer's pixels over the whole document (clear outside its rectangle).
std::vector<UInt32> layer_image(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * doc->height, 0xFF000000u);
    auto* l = dynamic_cast<layer*>(doc->floating_picture);
    if (!l || !l->pd.valid()) return out;
    const Rect b{std::max<short>(l->bounds.top, 0), std::max<short>(l->bounds.left, 0),
                 std::min(l->bounds.bottom, doc->height), std::min(l->bounds.right, doc->width)};
    for (short y = b.top; y < b.bottom; ++y)
        if (b.right > b.left)
            RIP_pb_get(l->pd, short(y - l->origin_v), short(b.left - l->origin_h), short(b.right - b.left),
                       out.data() + size_t(y) * doc->width + b.left);
    return out;
}

// Where the pixels are mostly covered.
Rect painted_bounds(canvas* doc, const std::vector<UInt32>& p) {
    Rect r{doc->height, doc->width, 0, 0};
    for (short y = 0; y < doc->height; ++y)
        for (short x = 0; x < doc->width; ++x)
            if ((p[size_t(y) * doc->width + size_t(x)] >> 24) < 128) {
                r.top = std::min(r.top, y);
                r.left = std::min(r.left, x);
                r.bottom = std::max<short>(r.bottom, short(y + 1));
                r.right = std::max<short>(r.right, short(x + 1));
            }
    return r;
}

size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

int dark_canvas_pixels(canvas* doc, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const UInt32 v = check_canvas_pixel(doc, x, y);
            n += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 128;
        }
    return n;
}

cruiser* current(canvas* doc) { return doc ? doc->floating_picture : nullptr; }

void type(const char* text) {
    for (const char* c = text; *c; ++c) check_key(0, UInt32(UInt8(*c)));
}

void click(canvas* doc, double x, double y) { check_click(check_global_point(doc, cols(doc, x), rows(doc, y))); }

// The five steps each kind goes through: the question answered Yes as the transform tool
// becomes current, a drag of the outline's bottom right corner a third of the way in, Enter,
// then Edit > Undo.
void run_kind(canvas* doc, int step) {
    switch (step) {
        case kCommit:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PressButton(AskKind::Alert, 1);
            set_tool(kTransformTool);
            break;
        case kDrag: {
            CTransformTool* t = CurrentTransformTool();
            if (!t) return fail("the transform tool is not current");
            const CHandles& h = t->getHandles();
            const double x0 = h.corners[2].x, y0 = h.corners[2].y;
            const double x1 = x0 - (x0 - h.corners[0].x) / 3, y1 = y0 - (y0 - h.corners[0].y) / 3;
            constexpr int kSteps = 8;
            for (int i = 0; i <= kSteps; ++i) {
                const Point g = check_global_point(doc, int(x0 + (x1 - x0) * i / kSteps),
                                                   int(y0 + (y1 - y0) * i / kSteps));
                InjectMouse(i == 0 ? kEventMouseDown : i == kSteps ? kEventMouseUp : kEventMouseDragged, g.h, g.v);
            }
            break;
        }
        case kEnter: check_key(kVK_Return, '\r'); break;
        case kOpenEdit: pick("Edit", ""); break;
        case kUndo: pick("Edit", check_undo_item()); break;
        default: break;
    }
}

void run(canvas* doc, int step) {
    for (int first : {int(kTextSteps), int(kShapeSteps), int(kWaterSteps)})
        if (step >= first && step < first + kPerKind) return run_kind(doc, step - first);
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kTextClick:
        case kDropClick:
        case kNameClick:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            click(doc, step == kTextClick ? 0.25 : step == kDropClick ? 0.6 : 0.1,
                  step == kTextClick ? 0.3 : step == kDropClick ? 0.2 : 0.1);
            break;
        case kNameType: type("Named"); break;
        case kRename:
            pick("Layers", "Layer Attributes");
            gCheck->answers->Then(TypedAnswer({{3, "Title"}}, 1));
            break;
        case kSave:
            set_tool(1);
            gCheck->saved_items = items_of(doc);
            gCheck->saved = gCheck->folder + "/kept.rif";
            std::remove(gCheck->saved.c_str());
            pick("File", "Save As...");
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: pick("File", "Close"); break;
        case kReopen:
            pick("File", "Open...");
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        case kTextType: type("Wide"); break;
        case kDropType: type("Ink"); break;
        case kShapeTool:
            if (shape_defaults) shape_defaults->flags |= kShapeFilled;
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kShapeDrag: {
            const Point a = check_global_point(doc, cols(doc, 0.55), rows(doc, 0.5));
            const Point b = check_global_point(doc, cols(doc, 0.8), rows(doc, 0.75));
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kWaterLayer: pick("Layers", "New Watercolor Layer"); break;
        case kWaterStroke:
            check_choose(*gCheck, "layer commit", "Wet", "Wet Diffuse");
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, 0.85));
            break;
        case kDrop:
            if (cruiser* t = current(doc); t && t->kind == kCruiserText) {
                gCheck->text_bounds = t->bounds;
                gCheck->dark_before = dark_canvas_pixels(doc, t->bounds);
            }
            pick("Layers", "Drop");
            break;
        case kNewLayer: pick("Layers", "New Layer"); break;
        case kLayerStroke:
            set_tool(1);
            check_choose(*gCheck, "layer commit", "Basics", "Felt Subtractive");
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, 0.65));
            break;
        case kLayerMask: pick("Layers", "Create Layer Mask"); break;
        case kGroup: {
            // The mask hides everything right of the middle.
            cruiser* l = current(doc);
            if (!l || !l->mask || !l->mask->pixels.valid()) {
                fail("the layer has no mask");
                break;
            }
            const Rect f = l->mask->GetFullRect();
            const short middle = short(cols(doc, 0.5));
            std::vector<UInt8> hidden(size_t(std::max(0, f.right - middle)), 0);
            if (!hidden.empty())
                for (short y = f.top; y < f.bottom; ++y)
                    RIP_pb_put_mask_packed(l->mask->pixels, short(y - f.top), short(middle - f.left),
                                           short(hidden.size()), hidden.data());
            pick("Layers", "Group");
            break;
        }
        case kCollapse: pick("Layers", "Collapse"); break;
        default: break;
    }
}

std::string unseen_kind(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CTransformTool* t = CurrentTransformTool();
    switch (step) {
        case kCommit: {
            const auto& asked = gCheck->answers->asked();
            const bool question = !asked.empty() && asked.back().kind == AskKind::Alert;
            std::string shown;
            if (question)
                for (const std::string& l : asked.back().lines) shown += l + " ";
            check_say("  the question read: " + shown);
            cruiser* c = current(doc);
            need(question, "the question");
            need(c && c->kind == kCruiserPicture, "an image layer in its place");
            need(t && t->IsValidTarget(), "the transform tool on it");
            // The tool's preview holds the layer's pixels while it is current: they are read
            // with another tool, and the transform tool taken again (no question now).
            set_tool(1);
            gCheck->committed = layer_image(doc);
            set_tool(kTransformTool);
            gCheck->committed_bounds = painted_bounds(doc, gCheck->committed);
            check_say("  the committed layer's pixels cover " + rect_text(gCheck->committed_bounds));
            need(gCheck->committed_bounds.right > gCheck->committed_bounds.left, "pixels in it");
            break;
        }
        case kDrag: need(t && t->isDirty(), "a transform pending"); break;
        case kEnter: {
            need(!t || !t->isDirty(), "the transform committed");
            set_tool(1);
            const Rect b = painted_bounds(doc, layer_image(doc));
            const Rect& a = gCheck->committed_bounds;
            check_say("  the layer's pixels now cover " + rect_text(b));
            need(b.right - b.left < a.right - a.left - 2 && b.bottom - b.top < a.bottom - a.top - 1 &&
                     std::abs(b.left - a.left) <= 2 && std::abs(b.top - a.top) <= 2,
                 "the pixels scaled towards the top left corner");
            break;
        }
        case kUndo: {
            set_tool(1);
            const size_t d = differing(layer_image(doc), gCheck->committed);
            check_say("  after Undo the layer differs from the committed one in " + std::to_string(d) + " pixels");
            need(d == 0, "the committed pixels back");
            break;
        }
        default: break;
    }
    (void)png;
    return out;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    for (int first : {int(kTextSteps), int(kShapeSteps), int(kWaterSteps)})
        if (step >= first && step < first + kPerKind) return unseen_kind(doc, step - first, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    cruiser* c = current(doc);
    switch (step) {
        case kTextType:
        case kDropType:
        case kNameType:
            need(c && c->kind == kCruiserText, "a text layer");
            break;
        case kRename:
            check_say("  the text layer is named \"" + (c ? std::string(c->name) : std::string()) + "\"");
            need(c && c->kind == kCruiserText && std::string(c->name) == "Title", "the new name");
            break;
        case kSave: {
            FILE* f = std::fopen(gCheck->saved.c_str(), "rb");
            need(f != nullptr, "the file");
            if (f) std::fclose(f);
            break;
        }
        case kClose: need(doc == nullptr, "no document left"); break;
        case kReopen: {
            const auto now = items_of(doc);
            std::string listed;
            for (const auto& [kind, name] : now) listed += std::to_string(kind) + " \"" + name + "\"; ";
            check_say("  the reopened layers: " + listed);
            need(doc && now == gCheck->saved_items, "the same layers, kinds and names as saved");
            break;
        }
        case kShapeDrag:
            need(c && c->kind == kCruiserShape, "a shape layer");
            break;
        case kWaterLayer: need(dynamic_cast<water_color_layer*>(c) != nullptr, "a watercolour layer"); break;
        case kWaterStroke: {
            const Rect b = painted_bounds(doc, layer_image(doc));
            need(dynamic_cast<water_color_layer*>(c) != nullptr && b.right > b.left, "dye in the layer");
            break;
        }
        case kDrop: {
            bool text_left = false;
            for (queue* q = doc->children.next; q != &doc->children; q = q->next)
                text_left = text_left || cruiser::FromLink(q)->kind == kCruiserText;
            const int dark = dark_canvas_pixels(doc, gCheck->text_bounds);
            check_say("  dark canvas pixels in the text's rectangle " + rect_text(gCheck->text_bounds) + ": " +
                      std::to_string(gCheck->dark_before) + " before, " + std::to_string(dark) + " after");
            need(!text_left, "no text layer left");
            need(gCheck->dark_before == 0 && dark > 0, "the glyphs in the canvas");
            break;
        }
        case kNewLayer: need(c && c->kind == kCruiserPicture, "an image layer"); break;
        case kLayerStroke: {
            const Rect b = painted_bounds(doc, layer_image(doc));
            need(c && c->kind == kCruiserPicture && b.right > b.left, "the stroke in the layer");
            break;
        }
        case kLayerMask: need(c && c->mask, "a layer mask"); break;
        case kGroup: need(c && c->kind == kCruiserGroup, "a group"); break;
        case kCollapse: {
            need(c && c->kind == kCruiserPicture, "an image layer in the group's place");
            const std::vector<UInt32> p = layer_image(doc);
            auto at = [&](double x, double y) { return p[size_t(rows(doc, y)) * doc->width + size_t(cols(doc, x))]; };
            const UInt32 shown = at(0.3, 0.65), hidden = at(0.7, 0.65);
            char line[160];
            std::snprintf(line, sizeof line, "  the collapsed layer holds %08X left of the middle and %08X right of it",
                          unsigned(shown), unsigned(hidden));
            check_say(line);
            need((shown >> 24) < 128, "the paint where the mask showed it");
            need((hidden >> 24) >= 250, "no paint where the mask hid it");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "layer commit"); }

const CheckSteps kSteps{"layercommit", kSaid, kStepCount, run, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_layer_commit_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool layer_commit_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
