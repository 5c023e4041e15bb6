/*
 * Takes one document through commits, drops, groups, collapses and attribute changes, then saves,
 * closes and reopens it to compare what came back. run() acts for a step and unseen() reports what
 * its result lacks; the text, shape and watercolour layers share five steps in run_kind() and
 * unseen_kind(). What a later step must compare with is stored in gCheck: the committed pixels for
 * Enter and Undo, and the layer list, paths, paper, lighting and reference source for the reopened
 * file. Many steps act on the layer the step before left current, so their order cannot be changed
 * freely.
 */
#include "tests/checks/LayerCommitCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/transform/ReferenceLayers.h"
#include "framework/events/EventResponder.h"
#include "framework/mac/MacButton.h"
#include "materials/PaperLibrary.h"
#include "platform/core/MacMemory.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "app/workspace/PreferenceRecords.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

// Each layer kind goes through the same five steps once it is made.
enum { kCommit, kDrag, kEnter, kOpenEdit, kUndo, kPerKind };

// A name ending in Steps marks the first of five consecutive steps, and the name after it adds
// kPerKind to skip them. With kTextSteps at 3, the text's shared steps are 3 to 7 and kShapeTool
// is 8. Without that addition the next steps would overlap the block.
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
    kGroupShapeTool,
    kGroupShapeDrag,
    kShapeGroup,
    kShapeCollapse,
    kNameClick,
    kNameType,
    kRename,
    kPlace,
    kSelectAll,
    kPaper,
    kLighting,
    kSave,
    kClose,
    kReopen,
    kStepCount
};

// Indexed by step number, so each shared block takes five sentences in the order kCommit, kDrag,
// kEnter, kOpenEdit, kUndo. A sentence left out shifts all the later ones and leaves a null
// pointer at the end.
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
    "the rectangle shape tool was chosen again",
    "a drag made another filled rectangle shape",
    "Layers > Group put the shape into a group",
    "Layers > Collapse asked first, and OK with \"Do not ask again\" ticked made one image layer",
    "a click with the text tool placed a third text",
    "typing made a third text layer",
    "Layers > Layer Attributes renamed the text layer",
    "File > Place placed a picture file as a reference layer",
    "Select > All gave the canvas itself a path",
    "a paper button's click chose a paper for the document",
    "a recorded lighting change played back into the document",
    "File > Save As saved the document",
    "File > Close closed it",
    "File > Open opened it again with every layer, its kind, name and paths, its lighting shown, and the rest",
};

// What the layer list holds: each item's kind and name, top level first.
std::vector<std::pair<short, std::string>> items_of(canvas* doc) {
    std::vector<std::pair<short, std::string>> out;
    // No document gives an empty list, so a failed reopening is reported as a difference instead
    // of crashing.
    if (!doc) return out;
    // The list is a ring whose head is doc->children itself: the walk ends on coming back to it,
    // and an empty list ends at once. Members of groups are not visited.
    for (queue* q = doc->children.next; q != &doc->children; q = q->next)
        out.emplace_back(cruiser::FromLink(q)->kind, std::string(cruiser::FromLink(q)->name));
    return out;
}

// What a save must keep besides the layers' kinds and names, read field by field.
struct Kept {
    // An item that is not a picture gets an empty string, so the entries keep the order and count
    // of the items.
    std::vector<std::string> layer_paths;  // each top-level item's paths, packed
    std::string canvas_paths;
    std::string paper;
    std::string lighting;  // the stored lighting record
    // Tells a document without a placed picture from one whose transform and source rectangle
    // happen to be zero.
    bool reference = false;
    ref_trans transform{};
    Rect source{0, 0, 0, 0};
    // Row after row from the top, without gaps: a 24 by 16 source gives 384 values.
    std::vector<UInt32> source_pixels;
};

// A path list's paths field by field: flags, points, bounds, feather, control points and name,
// members and holes within. The path tools' selection and walk marks, the nesting level the
// walkers set and the rasteriser's rectangle hint are the session's, not the file's.
std::string packed(queue* paths) {
    std::string out;
    // A head that was never linked has a null next and counts as an empty list; walking it would
    // dereference null.
    if (!paths->next) return out;
    for (queue* q = paths->next; q != paths; q = q->next) {
        const frisket* f = frisket_of(q);
        // Room enough: eight decimal numbers of up to 11 characters, eight hexadecimal digits and
        // the punctuation come to less than 160.
        char t[160];
        const unsigned kept = f->flags & ~unsigned(kFrisketLocked | kFrisketSelected | kFrisketCptsLocked);
        std::snprintf(t, sizeof t, "[%X %d (%d %d %d %d) %d %d %d ", kept, f->point_count,
                      int(f->bounds.min_x), int(f->bounds.min_y), int(f->bounds.max_x), int(f->bounds.max_y),
                      int(f->feather_radius), f->cpt_count, f->group);
        out += t;
        // The name carries its length in its first byte, so the text starts one byte further on
        // and is copied by count, not up to a zero.
        out.append(reinterpret_cast<const char*>(f->name + 1), f->name[0]);
        // The loop includes point_count itself: a count of 4 writes five points. A path without a
        // point array writes none.
        if (const BPoint* p = frisket_points(f))
            for (int i = 0; i <= f->point_count; ++i) out += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
        // The bracket closes after the holes, so nesting shows in the text: a path with a hole
        // reads [..[..]], two paths side by side read [..][..].
        out += packed(const_cast<queue*>(&f->holes)) + "]";
    }
    return out;
}

Kept kept_of(canvas* doc) {
    Kept k;
    if (!doc) return k;
    k.canvas_paths = packed(&doc->friskets);
    // The bytes are copied, because the record is compared after the document that holds the
    // handle has been closed.
    if (Handle t = doc->getPaperTexture()) k.paper.assign(*t, size_t(GetHandleSize(t)));
    // Without a map the lighting stays empty, which kReopen reports as a failure. The comparison
    // is made on the packed record, not on the structure in memory.
    if (doc->impasto_map) {
        UInt8 record[kPackedEmapImpastoLength];
        write_emap_impasto_record(*doc->impasto_map, record);
        k.lighting.assign(reinterpret_cast<const char*>(record), sizeof record);
    }
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        auto* p = dynamic_cast<picture*>(c);
        // Pushed before the reference test below, so that ordinary layers and groups have their
        // entry as well.
        k.layer_paths.push_back(p ? packed(&p->friskets) : std::string());
        auto* l = dynamic_cast<layer*>(c);
        // Only layers that refer to a picture go on. With two of them the transform and rectangle
        // of the last would remain while the pixels of both piled up; the run places just one.
        if (!l || l->ref_kind != kRefPicture || !l->ref_picture) continue;
        picture* src = l->ref_picture;
        k.reference = true;
        k.transform = l->ref_transform;
        k.source = src->bounds;
        const short w = short(src->bounds.right - src->bounds.left);
        // An inverted rectangle would give a negative width, which as a size would ask for a huge
        // buffer; it becomes zero, and the loop below then reads nothing.
        std::vector<UInt32> row(size_t(std::max<short>(w, 0)));
        for (short y = src->bounds.top; y < src->bounds.bottom && w > 0; ++y) {
            // Pixel storage is addressed from the picture's origin, so document coordinates are
            // shifted: with origin_v at 10, row 12 is read as row 2.
            RIP_pb_get(src->pd, short(y - src->origin_v), short(src->bounds.left - src->origin_h), w, row.data());
            k.source_pixels.insert(k.source_pixels.end(), row.begin(), row.end());
        }
    }
    return k;
}

struct Check : CheckProgress {
    // Filled by kSave and compared by kReopen, so it has to outlive the document, like kept below.
    std::vector<std::pair<short, std::string>> saved_items;
    Kept kept;
    CheckRecording recording;
    // The name sent with the paper click, kept so that unseen() can print it.
    std::string paper_name;
    // The amount chosen in kLighting; looked for after playback and again in the reopened
    // document.
    short lighting_amount = 0;
    // Only reported beside the reopened state, not compared with it: the document is expected to
    // open with its impasto shown either way.
    bool impasto_shown_saved = false;
    std::string saved;
    // The layer just after its commit, before any transform. Each kind overwrites it, and its
    // Enter and Undo steps compare with it.
    std::vector<UInt32> committed;
    Rect committed_bounds{0, 0, 0, 0};
    Rect text_bounds{0, 0, 0, 0};
    // Dark pixels under the text before Drop; they must be zero for the count afterwards to prove
    // anything.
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
    // A top byte of 255 means nothing is there and 0 means fully covered, so this fill is a clear
    // document.
    std::vector<UInt32> out(size_t(doc->width) * doc->height, 0xFF000000u);
    auto* l = dynamic_cast<layer*>(doc->floating_picture);
    // No current layer, or one without pixels, gives the clear image, which painted_bounds() then
    // finds empty.
    if (!l || !l->pd.valid()) return out;
    // Cut to the document, since a layer may reach past its edges: columns -20 to 100 in a
    // document 80 wide become 0 to 80, the right edge excluded.
    const Rect b{std::max<short>(l->bounds.top, 0), std::max<short>(l->bounds.left, 0),
                 std::min(l->bounds.bottom, doc->height), std::min(l->bounds.right, doc->width)};
    // A layer wholly above or below the document runs no rows. One wholly beside it would give a
    // negative width, hence the test inside the loop.
    for (short y = b.top; y < b.bottom; ++y)
        if (b.right > b.left)
            RIP_pb_get(l->pd, short(y - l->origin_v), short(b.left - l->origin_h), short(b.right - b.left),
                       out.data() + size_t(y) * doc->width + b.left);
    return out;
}

// Where the pixels are mostly covered.
Rect painted_bounds(canvas* doc, const std::vector<UInt32>& p) {
    // Starts inside out, so the first covered pixel sets all four edges. If there is none, right
    // stays below left, which is what callers test for.
    Rect r{doc->height, doc->width, 0, 0};
    for (short y = 0; y < doc->height; ++y)
        for (short x = 0; x < doc->width; ++x)
            if ((p[size_t(y) * doc->width + size_t(x)] >> 24) < 128) {
                r.top = std::min(r.top, y);
                r.left = std::min(r.left, x);
                // Bottom and right lie one past the last covered pixel: a single pixel at row 7,
                // column 5 gives (5, 7)-(6, 8).
                r.bottom = std::max<short>(r.bottom, short(y + 1));
                r.right = std::max<short>(r.right, short(x + 1));
            }
    return r;
}

size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    // Pixels that only one image has count as different: 100 against 90, the first 90 equal, gives
    // 10. Images of unequal size can therefore never pass as equal.
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

int dark_canvas_pixels(canvas* doc, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const UInt32 v = check_canvas_pixel(doc, x, y);
            // Dark means that red, green and blue average below 128: 200, 100, 50 add up to 350
            // and count, while 128 three times makes 384 and does not.
            n += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 128;
        }
    return n;
}

// Null without a document or without a current item. unseen() calls this for every step of its
// own, including kClose, where no document is expected.
cruiser* current(canvas* doc) { return doc ? doc->floating_picture : nullptr; }

void type(const char* text) {
    // Each character goes as its code, with 0 for the key. The step through UInt8 keeps a byte
    // above 127 from turning into a huge value by sign extension.
    for (const char* c = text; *c; ++c) check_key(0, UInt32(UInt8(*c)));
}

void click(canvas* doc, double x, double y) { check_click(check_global_point(doc, cols(doc, x), rows(doc, y))); }

// The five steps each kind goes through: the question answered Yes as the transform tool
// becomes current, a drag of the outline's bottom right corner a third of the way in, Enter,
// then Edit > Undo.
void run_kind(canvas* doc, int step) {
    switch (step) {
        case kCommit:
            // The answer must be waiting before set_tool(), which raises the question. A new
            // answerer also means that the last entry unseen_kind() reads belongs to this commit.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // The commit dialog, its "Do not ask again" box left clear.
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            set_tool(kTransformTool);
            break;
        case kDrag: {
            CTransformTool* t = CurrentTransformTool();
            if (!t) return fail("the transform tool is not current");
            const CHandles& h = t->getHandles();
            // Both ends are worked out before the first event, so the path does not depend on
            // where the handles go during the drag. Corners 0 and 2 are opposite: from 300 towards
            // 100 the drag ends at 233, two thirds of the width.
            const double x0 = h.corners[2].x, y0 = h.corners[2].y;
            const double x1 = x0 - (x0 - h.corners[0].x) / 3, y1 = y0 - (y0 - h.corners[0].y) / 3;
            constexpr int kSteps = 8;
            for (int i = 0; i <= kSteps; ++i) {
                const Point g = check_global_point(doc, int(x0 + (x1 - x0) * i / kSteps),
                                                   int(y0 + (y1 - y0) * i / kSteps));
                // Nine events make one drag: the press at the corner, seven moves, and the release
                // at the end point.
                InjectMouse(i == 0 ? kEventMouseDown : i == kSteps ? kEventMouseUp : kEventMouseDragged, g.h, g.v);
            }
            break;
        }
        case kEnter: check_key(kVK_Return, '\r'); break;
        case kOpenEdit: pick("Edit", ""); break;
        // The item's title is looked up when this step runs, after kOpenEdit has opened the menu,
        // and is not a fixed text like the other picks.
        case kUndo: pick("Edit", check_undo_item()); break;
        default: break;
    }
}

void run(canvas* doc, int step) {
    // The shared steps have no case in the switch below, so they are sent off first. Step 12 lies
    // in the shape's block, which starts at 10, and becomes 2, which is kEnter.
    for (int first : {int(kTextSteps), int(kShapeSteps), int(kWaterSteps)})
        if (step >= first && step < first + kPerKind) return run_kind(doc, step - first);
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kTextClick:
        case kDropClick:
        case kNameClick:
            execute_command("Toolbox|Text", CMDParams(0, 0, true));
            // Three separate places. The one for kDropClick has to be blank canvas, because kDrop
            // accepts no dark pixels under the text beforehand.
            click(doc, step == kTextClick ? 0.25 : step == kDropClick ? 0.6 : 0.1,
                  step == kTextClick ? 0.3 : step == kDropClick ? 0.2 : 0.1);
            break;
        case kNameType: type("Named"); break;
        case kRename:
            pick("Layers", "Layer Attributes");
            // Queued behind the menu pick, for the dialog that the pick opens. The text typed here
            // is what unseen() expects as the layer's name.
            gCheck->answers->Then(TypedAnswer({{3, "Title"}}, 1));
            break;
        case kPlace: {
            // A picture file of the check's own: a 24 x 16 gradient.
            ScreenPixels picture;
            picture.width = 24;
            picture.height = 16;
            // No two pixels are alike, so a shifted or swapped row would show in the later
            // comparison. The products stay within a byte: the last pixel has red 230 and green
            // 225.
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels.push_back(UInt32(x * 10) << 16 | UInt32(y * 15) << 8 | 0x40);
            const std::string file = gCheck->folder + "/placed.png";
            if (!WritePixelsPNG(picture, file)) return fail("no picture file could be written");
            pick("File", "Place");
            // The answers are queued in the order they are asked for: the menu item, then the
            // file, then the dialog's button.
            gCheck->answers->OpenFiles({file});
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        }
        case kSelectAll: pick("Select", "All"); break;
        case kPaper: {
            // The click a paper button of the papers panel sends, naming the library's first
            // paper.
            namespace FW = Vexlo::Lumivar::Framework;
            Str255 name;
            if (!first_paper_name(name)) return fail("no paper in the library");
            gCheck->paper_name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
            std::wstring wide(gCheck->paper_name.begin(), gCheck->paper_name.end());
            // The click goes to the responder the program itself registered, so the paper is set
            // by the program's own code and not by the check.
            FW::IEventResponder* responder =
                FW::EventResponderRegistry::instance()->find(FW::EventResponderNames::kPaperTextureClickEvent);
            if (!responder) return fail("no paper button responder");
            FW::Mac::Button button(nullptr);
            // The responder must be registered before onClick(), or the click would reach nobody.
            // The button is handed a pointer into wide, which lives until the end of this block.
            button.clickEvent()->registerForEvent(responder);
            button.setUserData(wide.data());
            button.onClick();
            break;
        }
        case kLighting: {
            // The lighting changed as the lighting dialog would, recorded, and played back.
            if (!doc->impasto_map && !create_impasto(doc)) return fail("no lighting");
            // A copy is changed, not the document, so the new values can get into the document
            // only through playback. That makes the test in unseen() a test of the recording.
            emap_impasto lit = *doc->impasto_map;
            // Always differs from the present amount: 61 becomes 37, anything else becomes 61. A
            // playback that did nothing could not pass.
            lit.amount = short(lit.amount == 61 ? 37 : 61);
            lit.exposure = 1.25f;
            gCheck->lighting_amount = lit.amount;
            if (!check_start_recording(gCheck->recording, gCheck->folder)) return fail("no recording");
            rec_impasto_lighting(&lit);
            // Recording ends before the playback starts; the second call, with true, comes after
            // the playback has used the recording.
            check_end_recording(gCheck->recording, false);
            check_play_recording(
                gCheck->recording, [](short token) { return token == kImpastoLightingToken; },
                [](short, bool played) {
                    if (!played) fail("the lighting did not play");
                });
            check_end_recording(gCheck->recording, true);
            break;
        }
        case kSave:
            set_tool(1);
            // The document's state is taken before the save is started, after the change of tool,
            // so it describes what goes into the file.
            gCheck->kept = kept_of(doc);
            gCheck->saved_items = items_of(doc);
            gCheck->impasto_shown_saved = doc->impasto_on != 0;
            gCheck->saved = gCheck->folder + "/kept.rif";
            // A file left by an earlier run would otherwise satisfy the test that the save made
            // one.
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
        case kGroupShapeTool:
            // Set before the shape is drawn, since the steps speak of filled rectangles. The flag
            // is not put back afterwards.
            if (shape_defaults) shape_defaults->flags |= kShapeFilled;
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kShapeDrag:
        case kGroupShapeDrag: {
            const bool first = step == kShapeDrag;
            // The second rectangle lies near the top, clear of the first one's place: 0.3 to 0.45
            // across and 0.05 to 0.15 down.
            const Point a = check_global_point(doc, cols(doc, first ? 0.55 : 0.3), rows(doc, first ? 0.5 : 0.05));
            const Point b = check_global_point(doc, cols(doc, first ? 0.8 : 0.45), rows(doc, first ? 0.75 : 0.15));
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
            // Rectangle and count are read before Drop, which removes the layer. If no text is
            // current the rectangle stays empty, no dark pixel can be found afterwards, and the
            // step fails.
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
            // The stroke crosses the middle, where the mask will begin to hide. kCollapse samples
            // this same height, at 0.3 and 0.7 across.
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, 0.65));
            break;
        case kLayerMask: pick("Layers", "Create Layer Mask"); break;
        case kGroup: {
            // The mask hides everything right of the middle.
            cruiser* l = current(doc);
            // A layer without a usable mask is reported and the Group pick skipped, as the pixels
            // are written straight into the mask.
            if (!l || !l->mask || !l->mask->pixels.valid()) {
                fail("the layer has no mask");
                break;
            }
            const Rect f = l->mask->GetFullRect();
            const short middle = short(cols(doc, 0.5));
            // One row of zeros, written to every row of the mask. With the right edge at 400 and
            // the middle at 200 it is 200 bytes; a mask that ends left of the middle gives none,
            // and nothing is written.
            std::vector<UInt8> hidden(size_t(std::max(0, f.right - middle)), 0);
            if (!hidden.empty())
                for (short y = f.top; y < f.bottom; ++y)
                    RIP_pb_put_mask_packed(l->mask->pixels, short(y - f.top), short(middle - f.left),
                                           short(hidden.size()), hidden.data());
            pick("Layers", "Group");
            break;
        }
        case kCollapse: pick("Layers", "Collapse"); break;
        case kShapeGroup: pick("Layers", "Group"); break;
        case kShapeCollapse:
            // The question before the group's shape becomes pixels, its box ticked, then OK.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            pick("Layers", "Collapse");
            gCheck->answers->Then(TypedAnswer({}, 1, {4}));
            break;
        default: break;
    }
}

std::string unseen_kind(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Null when the transform tool is not current, so the uses below test it first.
    CTransformTool* t = CurrentTransformTool();
    switch (step) {
        case kCommit: {
            const auto& asked = gCheck->answers->asked();
            // The last thing asked has to be a dialog; an empty list is tested first, as back() on
            // it would be undefined.
            const bool question = !asked.empty() && asked.back().kind == AskKind::Dialog;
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
            // A drag by a third turns 120 pixels into about 80. The width must shrink by more than
            // 2 and the height by more than 1, while the top left corner may move by up to 2
            // pixels each way, so rounding at the edges does not decide the result.
            need(b.right - b.left < a.right - a.left - 2 && b.bottom - b.top < a.bottom - a.top - 1 &&
                     std::abs(b.left - a.left) <= 2 && std::abs(b.top - a.top) <= 2,
                 "the pixels scaled towards the top left corner");
            break;
        }
        case kUndo: {
            // The other tool is taken first, because the transform tool's preview can hold the
            // layer's pixels.
            set_tool(1);
            const size_t d = differing(layer_image(doc), gCheck->committed);
            check_say("  after Undo the layer differs from the committed one in " + std::to_string(d) + " pixels");
            // Not one pixel may differ: Undo has to bring back the stored pixels, not scale the
            // reduced ones up again.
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
    // Each step gets its screen grab here, the shared ones included, before the tool changes that
    // unseen_kind() makes.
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
        case kPlace: {
            auto* l = dynamic_cast<layer*>(c);
            need(l && l->ref_kind == kRefPicture && l->ref_picture, "a reference layer");
            break;
        }
        case kSelectAll:
            // The head may never have been linked, so next is tested before the list is asked
            // whether it is empty.
            need(doc->friskets.next && !emptyqueue(&doc->friskets), "a path of the canvas");
            break;
        case kPaper: {
            check_say("  the paper chosen: \"" + gCheck->paper_name + "\"");
            need(doc->getPaperTexture() != nullptr, "the document's paper");
            break;
        }
        case kLighting:
            // Exact comparison is sound here, as 1.25 has an exact binary form and no arithmetic
            // is done on it in the check.
            need(doc->impasto_map && doc->impasto_map->amount == gCheck->lighting_amount &&
                     doc->impasto_map->exposure == 1.25f,
                 "the played lighting in the document");
            break;
        case kSave: {
            // Only the file's existence is tested at this point; its contents are judged by
            // kReopen.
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
            // The lists are equal only if the order matches too, so layers that came back in
            // another order fail.
            need(doc && now == gCheck->saved_items, "the same layers, kinds and names as saved");
            const Kept was = gCheck->kept, is = kept_of(doc);
            size_t with_paths = 0;
            for (const std::string& p : was.layer_paths) with_paths += !p.empty();
            check_say("  " + std::to_string(with_paths) + " layers with paths, canvas paths of " +
                      std::to_string(was.canvas_paths.size()) + " bytes, paper of " + std::to_string(was.paper.size()) +
                      " bytes, reference source " + rect_text(was.source));
            // Two empty records would be equal as well. This test and those below therefore also
            // ask that something was there to save.
            need(with_paths > 0 && is.layer_paths == was.layer_paths, "every layer's paths");
            need(!was.canvas_paths.empty() && is.canvas_paths == was.canvas_paths, "the canvas's paths");
            need(!was.paper.empty() && is.paper == was.paper, "the chosen paper");
            need(!was.lighting.empty() && is.lighting == was.lighting, "the played lighting");
            need(doc && doc->impasto_map && doc->impasto_map->amount == gCheck->lighting_amount,
                 "the lighting's amount");
            // Saved with its relief hidden (the played lighting shows nothing by itself), the
            // document opens with it shown, over a depth plane.
            check_say(std::string("  impasto shown when saved: ") + (gCheck->impasto_shown_saved ? "yes" : "no") +
                      ", after opening: " + (doc && doc->impasto_on ? "yes" : "no"));
            need(doc && doc->impasto_on && doc->dd.valid(), "the impasto shown");
            bool same_transform = true;
            // The twelve values must come back exactly; a transform rounded on its way through the
            // file fails.
            for (int i = 0; i < 12; ++i) same_transform = same_transform && is.transform.v[i] == was.transform.v[i];
            need(was.reference && is.reference && same_transform, "the reference layer and its transform");
            need(is.source.top == was.source.top && is.source.left == was.source.left &&
                     is.source.bottom == was.source.bottom && is.source.right == was.source.right &&
                     !was.source_pixels.empty() && is.source_pixels == was.source_pixels,
                 "the reference layer's source picture");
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
            // The first text became an image layer in its commit, so no text may be left at the
            // top level once this one is dropped.
            for (queue* q = doc->children.next; q != &doc->children; q = q->next)
                text_left = text_left || cruiser::FromLink(q)->kind == kCruiserText;
            const int dark = dark_canvas_pixels(doc, gCheck->text_bounds);
            check_say("  dark canvas pixels in the text's rectangle " + rect_text(gCheck->text_bounds) + ": " +
                      std::to_string(gCheck->dark_before) + " before, " + std::to_string(dark) + " after");
            need(!text_left, "no text layer left");
            // The rectangle had no dark pixel before, so the dark ones found now came from the
            // drop.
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
        case kGroup:
        case kShapeGroup: need(c && c->kind == kCruiserGroup, "a group"); break;
        case kGroupShapeDrag: need(c && c->kind == kCruiserShape, "a shape"); break;
        case kShapeCollapse: {
            const auto& asked = gCheck->answers->asked();
            std::string shown;
            if (!asked.empty())
                for (const std::string& l : asked.back().lines) shown += l + " ";
            check_say("  the question read: " + shown);
            need(asked.size() == 2 && asked.back().kind == AskKind::Dialog, "the menu's pick, then one question");
            need(shown.find("they become image layers first") != std::string::npos, "the collapse's question");
            need(shown.find("Do not ask again") != std::string::npos, "its \"Do not ask again\" box");
            need(c && c->kind == kCruiserPicture, "an image layer in the group's place");
            // Once this preference is set the question is no longer expected, so the steps that
            // wait for it have to come earlier in the run.
            need(prefs.commit_without_asking == 1, "the box kept in the preferences");
            break;
        }
        case kCollapse: {
            need(c && c->kind == kCruiserPicture, "an image layer in the group's place");
            const std::vector<UInt32> p = layer_image(doc);
            // The image covers the whole document, so a sample outside the layer's rectangle reads
            // as clear and does not run past the array.
            auto at = [&](double x, double y) { return p[size_t(rows(doc, y)) * doc->width + size_t(cols(doc, x))]; };
            const UInt32 shown = at(0.3, 0.65), hidden = at(0.7, 0.65);
            char line[160];
            std::snprintf(line, sizeof line, "  the collapsed layer holds %08X left of the middle and %08X right of it",
                          unsigned(shown), unsigned(hidden));
            check_say(line);
            // The top byte runs from 0 for covered to 255 for clear. Paint has to cover at least
            // half on the shown side, while the hidden side may keep only a trace, 250 or more.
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
    // Set before check_begin() is given at_wait(), which dereferences it. The object is static, as
    // the steps run long after this function has returned.
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs both an unbroken record and the step count reached, so a run that stopped halfway does not
// pass.
bool layer_commit_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
