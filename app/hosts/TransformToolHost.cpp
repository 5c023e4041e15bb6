/*
 * Connects the transform tool to the rest of the program. The installer registers the tool, hands
 * it a table of callbacks for its questions, alerts and commits, and publishes named operations
 * through which commands reach it. Operations that receive a tool check its type first, while the
 * others look up the current transform tool and do nothing, or answer false, when there is none.
 * The layer counts for the menus are gathered here too and published the same way.
 */
#include "app/hosts/TransformToolHost.h"

#include <string>

#include "app/hosts/LayerCommit.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/MessageBox.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"
#include "tools/transform/TransformTool.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

short commit_question() {
    return MessageBox::Show("Message Boxes|Commit Transformation Box", MessageBox::kCommitDontCommitCancel);
}

// The commit question with its "Do not ask again" box, which sets the preferences' flag (the
// Preferences dialog's "ask before commit" turns it off again); the question names the layer in
// quotation marks. Agreeing leaves the commit to the tool.
}  // namespace

// The message is a Pascal string: its first byte is the length and the text follows without a
// terminator, so bytes 3, 'S', 'k', 'y' give the name "Sky". The answer is only returned; nothing
// is committed here.
bool transform_commit_question(cruiser* c, const unsigned char* message) {
    std::wstring text = Vexlo::Lumivar::Framework::String::Table::instance().getString(
        L"Message Boxes", L"Commit Layer Box");
    const std::string name(reinterpret_cast<const char*>(message) + 1, message[0]);
    const std::wstring quoted(TKVStringUTF8(name.c_str()));
    const size_t at = text.find(L"{1}");
    // Only the first {1} is replaced, and a text without the mark is shown as it stands.
    if (at != std::wstring::npos) text.replace(at, 3, quoted);
    // The preference is kept as a number, so a bool stands in for it while the question runs and
    // is written back as 0 or 1 whatever the answer was.
    bool without_asking = prefs.commit_without_asking != 0;
    const bool yes = ask_commit_question(c, &without_asking, std::string(TKVStringUTF8(text)));
    prefs.commit_without_asking = without_asking ? 1 : 0;
    return yes;
}

namespace {

// What the menus' layer categories read of the current layers: the document's selected
// top-level layers, the current one always among them, counted by kind.
void floating_selection_stats(canvas* doc, FloatingStats* stats) {
    // With either pointer null the caller's record is left untouched; otherwise it is overwritten
    // as a whole at the end.
    if (!doc || !stats) return;
    FloatingStats f;
    int plugins = 0, others = 0;
    bool writable = true;
    // The layers form a ring whose head is the document's own link, so the walk ends on coming
    // back to it; the null test covers a link that was never joined.
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        // The current layer counts even when its selected flag is clear.
        if (!c || (!c->selected && c != doc->floating_picture)) continue;
        // Private layers are left out before the count, so they affect neither the totals nor the
        // writable flag.
        if (const layer* l = dynamic_cast<const layer*>(c); l && l->isPrivateLayer()) continue;
        ++f.selected;
        switch (c->kind) {
            case kCruiserPicture: ++f.image_layers; break;
            case kCruiserGroup: ++f.groups; break;
            case kCruiserShape: ++f.shapes; break;
            case kCruiserText: ++f.texts; break;
            case kCruiserPlugin: ++plugins; break;
            // Other kinds have no flag of their own, but they have already raised the selected
            // count, which keeps every "only" flag false.
            default: ++others; break;
        }
        if (c->flags & kCruiserLocked) writable = false;
    }
    // The n > 0 tests matter because with nothing counted 0 == 0 would make each "only" flag true.
    // Two shapes and one text give n = 3 and shapes = 2, so has_shapes is true and shapes_only
    // false.
    const int n = f.selected;
    f.shapes_only = n > 0 && f.shapes == n;
    f.image_layers_only = n > 0 && f.image_layers == n;
    f.plugin_layers_only = n > 0 && plugins == n;
    f.has_shapes = f.shapes > 0;
    f.has_plugin_layers = plugins > 0;
    f.all_writable = n > 0 && writable;
    (void)others;
    *stats = f;
}

}  // namespace

void install_transform_tool_host() {
    register_transform_tool();
    TransformToolServices s;
    s.commit_question = commit_question;
    s.query_commit_floater = transform_commit_question;
    s.commit_to_floater = commit_layer;
    s.alert = [](short id) { stop_alrt(id); };
    s.modal_menus = modal_menu_state;
    install_transform_tool_services(&s);
    install_operation("CTransformTool::SetMode", +[](CTool* t, short m) {
        if (auto* tool = dynamic_cast<CTransformTool*>(t)) tool->SetMode(m);
    });
    // The same action as the operation above, under a second name.
    install_operation("transform_tool_set_mode", +[](CTool* t, short m) {
        if (auto* tool = dynamic_cast<CTransformTool*>(t)) tool->SetMode(m);
    });
    install_operation("CTransformTool::ResetLoci", +[](CTool* t) {
        if (auto* tool = dynamic_cast<CTransformTool*>(t)) tool->OnResetLoci();
    });
    install_operation("CTransformTool::DoScaleDialog", +[] {
        if (CTransformTool* t = CurrentTransformTool()) t->DoScaleDialog();
    });
    install_operation("CTransformTool::DoRotateDialog", +[] {
        if (CTransformTool* t = CurrentTransformTool()) t->DoRotateDialog();
    });
    install_operation("CTransformTool::TransformDuplicate", +[] { CTransformTool::TransformDuplicate(); });
    install_operation("floating_selection_stats", floating_selection_stats);
    install_operation("transform_tool_is_dirty", +[] {
        CTransformTool* t = CurrentTransformTool();
        return t && t->isDirty();
    });
    install_operation("transform_tool_is_center_dirty", +[] {
        CTransformTool* t = CurrentTransformTool();
        return t && t->isCenterDirty();
    });
}
