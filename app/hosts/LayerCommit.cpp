#include "app/hosts/LayerCommit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/MessageBox.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/Flips.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeRaster.h"
#include "editing/text/CText.h"
#include "editing/transform/GroupQueries.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/transform/SetTransformDialog.h"
#include "framework/strings/StringTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginFloater.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// Undo labels of the commits, and the alert of a layer that cannot be converted.
constexpr short kShapeCommitLabel = 195, kLayerCommitLabel = 284, kCannotConvertAlert = 568;
// A shape with neither a fill nor a stroke that draws has no pixels to become.
constexpr short kShapeWithoutPaintAlert = 573;

bool shape_without_paint(const cruiser* c) {
    const auto* s = c && c->kind == kCruiserShape ? dynamic_cast<const shape*>(c) : nullptr;
    if (!s) return false;
    const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
    return !(s->flags & kShapeFilled) && !stroked;
}

bool is_reference(const cruiser* c) {
    const auto* l = c && c->kind == kCruiserPicture ? dynamic_cast<const layer*>(c) : nullptr;
    return l && l->ref_kind != 0;
}

// The document that holds the layer: the current one, whose stack the commits work in.
canvas* owner_of(const cruiser* c) { return c && c->link.next ? canvas::main_buffer : nullptr; }

bool commit_wet(canvas* doc, layer* l) {
    if (!init_operations_undo(kLayerCommitLabel, doc)) return false;
    bool done = false;
    if (auto* w = dynamic_cast<water_color_layer*>(l))
        done = w->Commit();
    else if (auto* i = dynamic_cast<liquid_ink_layer*>(l))
        done = i->Commit();
    done_with_undo();
    return done;
}

}  // namespace

bool layer_needs_commit(const cruiser* c) {
    if (!c) return false;
    switch (c->kind) {
        case kCruiserShape:
        case kCruiserText:
        case kCruiserPlugin:
        case kCruiserWatercolor:
        case kCruiserLiquidInk:
            return true;
        default:
            return is_reference(c);
    }
}

bool commit_layer(cruiser* c) {
    canvas* doc = owner_of(c);
    if (!doc || !layer_needs_commit(c)) return doc && c && c->kind == kCruiserPicture;
    bool done = false;
    switch (c->kind) {
        case kCruiserShape:
            if (!init_operations_undo(kShapeCommitLabel, doc)) return false;
            done = shape_to_floater(static_cast<shape*>(c));
            done_with_undo();
            break;
        case kCruiserText:
            // A text with nothing to show leaves an empty image layer in its place.
            done = text_layer_shows_nothing(c) ? replace_text_by_empty_layer(static_cast<text_cruiser*>(c))
                                               : convert_text_to_layers(static_cast<text_cruiser*>(c), true);
            break;
        case kCruiserWatercolor:
        case kCruiserLiquidInk:
            done = commit_wet(doc, static_cast<layer*>(c));
            break;
        case kCruiserPlugin:
            // The layer's own pixels as an image layer, in a step of its own.
            if (!init_operations_undo(kLayerCommitLabel, doc)) return false;
            done = pf_to_floater(static_cast<cruiser_plugin*>(c), true);
            done_with_undo();
            break;
        default:
            // Rendered afresh, interpolated, in a step of its own.
            done = reference_to_floater(static_cast<layer*>(c));
            break;
    }
    if (!done) {
        stop_alrt(kCannotConvertAlert);
        return false;
    }
    doc->changed = true;
    return true;
}

namespace {

// A question of the message boxes naming the layer in quotation marks.
std::wstring question_about(const cruiser* c, const wchar_t* question) {
    std::wstring text =
        Vexlo::Lumivar::Framework::String::Table::instance().getString(L"Message Boxes", question);
    const std::wstring quoted = L"\"" + std::wstring(c->name) + L"\"";
    const size_t at = text.find(L"{1}");
    if (at != std::wstring::npos) text.replace(at, 3, quoted);
    return text;
}

bool ask_about(const cruiser* c, const wchar_t* question) {
    return MessageBox::ShowText(question_about(c, question), MessageBox::kYesNo) == MessageBox::kDefault;
}

std::vector<cruiser*>* gathered = nullptr;

// Before a canvas flip: one question about the last layer found, then every such layer
// committed, each its own undo step before the flip's.
bool commit_for_flip(canvas* doc) {
    std::vector<cruiser*> all;
    gathered = &all;
    for_all_floaters_including_group(doc, [](cruiser* c) {
        if (layer_needs_commit(c)) gathered->push_back(c);
    });
    gathered = nullptr;
    if (all.empty()) return true;
    if (!ask_about(all.back(), L"Commit To Image Layer Box")) return false;
    for (cruiser* c : all) commit_layer(c);
    return true;
}

}  // namespace

namespace {

constexpr short kCommitToken = 284;
constexpr short kQuestionDialog = 155, kCommitAllDialog = 205;
constexpr short kDocumentNames = 400;
enum : DialogItemIndex { kCommitItem = 1, kKeepItem = 2, kQuestionText = 3, kRememberItem = 4 };

// Ticked once in the question, the commit is not asked about again.
bool g_commit_without_asking = false;

// The selected layers of g and of its open groups committed. A selected text with nothing to
// show ends the walk, replaced (*replaced set).
bool commit_selected_in(cruiser_group* g, bool* replaced) {
    bool changed = false;
    std::vector<cruiser*> list;
    for (queue* q = g->children.next; q != &g->children; q = q->next) list.push_back(cruiser::FromLink(q));
    for (cruiser* c : list) {
        if (c->selected && text_layer_shows_nothing(c)) {
            *replaced = commit_layer(c);
            return *replaced || changed;
        }
        if (c->selected && shape_without_paint(c))
            stop_alrt(kShapeWithoutPaintAlert);
        else if (c->selected && layer_needs_commit(c))
            changed = commit_layer(c) || changed;
        else if (!c->selected && c->kind == kCruiserGroup && c->group_open)
            changed = commit_selected_in(static_cast<cruiser_group*>(c), replaced) || changed;
        if (*replaced) return true;
    }
    return changed;
}

}  // namespace

bool commit_to_floater(cruiser* c) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    bool changed = false;
    // A text with nothing to show is replaced by an empty image layer, and nothing recorded.
    if (c) {
        if (shape_without_paint(c)) {
            stop_alrt(kShapeWithoutPaintAlert);
            return false;
        }
        if (text_layer_shows_nothing(c)) return commit_layer(c);
        changed = commit_layer(c);
    } else {
        // The selected layers, and the current one, which counts as selected.
        cruiser* current = doc->floating_picture;
        if (current && !current->selected && text_layer_shows_nothing(current)) return commit_layer(current);
        if (current && !current->selected && shape_without_paint(current))
            stop_alrt(kShapeWithoutPaintAlert);
        else if (current && !current->selected && layer_needs_commit(current))
            changed = commit_layer(current);
        bool replaced = false;
        changed = commit_selected_in(doc, &replaced) || changed;
        if (replaced) return true;
    }
    rec_token(kCommitToken);
    return changed;
}

namespace {

// A commit question run (dialog 155 or 205: 1 goes on, 2 cancels, 3 the question, 4 the
// "Do not ask again" box, starting cleared): whether the user went on; *ticked whether the box
// was left ticked, whichever button ended it. False without the dialog.
bool run_commit_question(short dialog, const std::string& text, bool* ticked) {
    *ticked = false;
    DialogRef d = GetNewDialog(dialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    if (!text.empty()) SetDialogItemString(d, kQuestionText, text);
    ControlRef remember = nullptr;
    GetDialogItemAsControl(d, kRememberItem, &remember);
    if (remember) SetControl32BitValue(remember, 0);
    SetDialogDefaultItem(d, kCommitItem);
    SetDialogCancelItem(d, kKeepItem);
    ShowWindow(GetDialogWindow(d));
    DialogItemIndex hit = 0;
    for (;;) {
        hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kRememberItem && remember) {
            *ticked = !*ticked;
            SetControl32BitValue(remember, *ticked ? 1 : 0);
            continue;
        }
        if (hit == kCommitItem || hit == kKeepItem || hit == 0) break;
    }
    DisposeDialog(d);
    return hit == kCommitItem;
}

// Dialog 155 run: whether the user chose Commit; a ticked check box sets *answer.
bool ask_commit(cruiser* c, bool* answer, const std::string& message) {
    canvas* doc = canvas::main_buffer;
    const cruiser* about = c ? c : doc ? doc->floating_picture : nullptr;
    std::string text = message;
    if (text.empty() && about) {
        const short item = about->kind == kCruiserPlugin ? 59 : about->kind == kCruiserShape ? 60
                           : about->kind == kCruiserGroup ? 61 : is_reference(about) ? 104 : 0;
        TKVStringUTF8 said;
        if (item && GetIndexString(said, kDocumentNames, item)) text = std::string(said);
    }
    bool ticked = false;
    if (!run_commit_question(kQuestionDialog, text, &ticked)) return false;
    if (answer && ticked) *answer = true;
    return true;
}

}  // namespace

bool ask_commit_question(cruiser* c, bool* answer, const std::string& message) {
    if (!c && !canvas::main_buffer) return false;
    if (shape_without_paint(c)) return false;
    if (answer && *answer) return true;
    return ask_commit(c, answer, message);
}

bool query_commit_floater(cruiser* c, bool* answer, const std::string& message) {
    // Told earlier not to ask, the caller converts in its own way.
    const bool without_asking = answer && *answer;
    if (!ask_commit_question(c, answer, message)) return false;
    return without_asking || commit_to_floater(c);
}

bool commit_all_dialog(cruiser* c) {
    if (!c || prefs.commit_without_asking) return true;
    const std::wstring text = question_about(c, L"Commit All Box");
    bool ticked = false;
    const bool yes = run_commit_question(kCommitAllDialog, std::string(TKVStringUTF8(text)), &ticked);
    // The box answers for the later collapses even when this one is cancelled.
    if (ticked) prefs.commit_without_asking = 1;
    return yes;
}

bool commit_to_floater_dialog(cruiser* c) {
    if (!layer_needs_commit(c)) return c != nullptr;
    if (g_commit_without_asking) return commit_to_floater(c);
    return query_commit_floater(c, &g_commit_without_asking, std::string());
}

void forget_commit_answer() { g_commit_without_asking = false; }

bool ask_to_commit(const cruiser* c) { return c && ask_about(c, L"Commit To Image Layer Box"); }

bool commit_layer_asking(cruiser* c) {
    if (!layer_needs_commit(c)) return c != nullptr;
    return ask_to_commit(c) && commit_layer(c);
}

namespace {

constexpr short kConvertToken = 195, kTextConvertLabel = 312;

// The run of one conversion: its undo record is opened before its first change and closed after
// its last.
bool g_convert_undo_going = false;
bool g_convert_failed = false;

bool open_convert_undo(canvas* doc, short label) {
    if (g_convert_undo_going) return true;
    g_convert_undo_going = init_operations_undo(label, doc);
    return g_convert_undo_going;
}

// A shape with nothing to paint (fewer than two points, or neither filled nor stroked) stays.
bool shape_converts(const shape* s) {
    const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
    return s->count >= 2 && ((s->flags & kShapeFilled) || stroked);
}

void convert_one(cruiser* c) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !c) return;
    bool done = true;
    switch (c->kind) {
        case kCruiserGroup:
            // The collapse keeps its own record of the group.
            collapse_group(c);
            return;
        case kCruiserShape:
            if (!shape_converts(static_cast<shape*>(c))) return;
            if (!open_convert_undo(doc, kShapeCommitLabel)) return;
            done = shape_to_floater(static_cast<shape*>(c));
            break;
        case kCruiserPlugin:
            if (!open_convert_undo(doc, kLayerCommitLabel)) return;
            done = pf_to_floater(static_cast<cruiser_plugin*>(c), true);
            break;
        case kCruiserWatercolor:
        case kCruiserLiquidInk:
            if (!open_convert_undo(doc, kLayerCommitLabel)) return;
            if (auto* w = dynamic_cast<water_color_layer*>(c))
                done = w->Commit();
            else if (auto* i = dynamic_cast<liquid_ink_layer*>(c))
                done = i->Commit();
            break;
        case kCruiserText:
            if (!open_convert_undo(doc, kTextConvertLabel)) return;
            convert_text_to_layers(static_cast<text_cruiser*>(c), false);
            return;
        default:
            return;
    }
    if (!done) g_convert_failed = true;
}

}  // namespace

void convert_to_floater() {
    canvas* doc = canvas::main_buffer;
    if (!doc || (!doc->floating_picture && !is_selection(doc, nullptr))) return;
    g_convert_undo_going = false;
    g_convert_failed = false;
    // The walk is over a copy: each conversion replaces the layer it converts in the stack.
    std::vector<cruiser*> selected;
    gathered = &selected;
    for_all_selected_floaters([](cruiser* c) { gathered->push_back(c); });
    gathered = nullptr;
    // Groups first: each collapse keeps a record of its own, which must not open inside the
    // record the other conversions share. With other layers the records are one step.
    const bool groups = std::any_of(selected.begin(), selected.end(),
                                    [](const cruiser* c) { return c->kind == kCruiserGroup; });
    std::optional<CMetaUndo> one_step;
    if (groups && selected.size() > 1)
        one_step.emplace(doc, L"ScriptExtName", std::to_wstring(kConvertToken));
    for (cruiser* c : selected)
        if (c->kind == kCruiserGroup) convert_one(c);
    for (cruiser* c : selected)
        if (c->kind != kCruiserGroup) convert_one(c);
    if (g_convert_undo_going) done_with_undo();
    g_convert_undo_going = false;
    one_step.reset();
    if (g_convert_failed) stop_alrt(kCannotConvertAlert);
    doc->changed = true;
    rec_token(kConvertToken);
    redo_floating_picture();
}

bool proc_convert_to_floater(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kConvertToken, "convert_to_floater", convert_to_floater,
                        proc_convert_to_floater);
}

void install_layer_commit() {
    install_operation("convert_to_floater", +[] { convert_to_floater(); });
    static const script_handler handlers[] = {proc_convert_to_floater};
    add_script_handlers(handlers, 1);
    // The current layer (or the given one) committed where its kind needs it.
    // Layers > Create Reference, and the menus' question of a group of shapes.
    install_operation("floater_to_reference", +[] { floater_to_reference(); });
    // Layers > Set Transform.
    install_operation("set_transform_dialog", +[] { set_transform_dialog(); });
    install_operation("is_group_of_all_shapes", +[](cruiser* c) { return is_group_of_all_shapes(c); });
    install_operation("is_reference_layer", +[](cruiser* c) { return is_reference(c); });
    install_operation("general_commit", +[] {
        canvas* doc = canvas::main_buffer;
        if (doc && doc->floating_picture) commit_layer(doc->floating_picture);
    });
    install_operation("commit_to_floater", +[](void* given) {
        return commit_to_floater(static_cast<cruiser*>(given));
    });
    install_operation("commit_to_floater_dialog", +[](cruiser* c) { return commit_to_floater_dialog(c); });
    // Collapsing rasterises vector, text, wet and reference members: asked once about the group.
    install_operation("commit_all_dialog", +[](cruiser* c) {
        return !c || !group_needs_commit(c) || commit_all_dialog(c);
    });
    flip_canvas_commit_layers = commit_for_flip;
}
