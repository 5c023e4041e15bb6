// The Image Slicer dynamic layer: a layer that computes nothing from the picture beneath it and
// shows its slice grid as dashed lines, kept as the layer's packed grid. The menu item makes one
// over the current layer (or the whole document) and opens its slicer dialog; the layer's options
// open the dialog again; a render draws the grid from the packed data.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/resources/IndexStrings.h"
#include "core/files/KVFile.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "plugins/builtin/ImageSlicer/GridDrawing.h"
#include "plugins/builtin/ImageSlicer/SlicerDialog.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace ImageSlicer {

namespace {

using namespace builtin_layer_frame;

// Filled through the address in kPackImport when the suites are acquired at startup; share_suites
// then passes it on.
const ZVTLumivarPackSuite* pack_suite = nullptr;
const import_entry kPackImport[] = {
    {"ZVT Lumivar Pack Suite", 1, reinterpret_cast<const void**>(&pack_suite)},
};

// The slicer's own suite table from the frame's.
void share_suites() {
    // Each host call that draws or opens a dialog runs this first, because the drawing and dialog
    // code reads the slicer's own table and not the frame's.
    suites.block = builtin_layer_frame::suites->block;
    suites.floater = builtin_layer_frame::suites->floater;
    suites.picture = builtin_layer_frame::suites->picture;
    suites.pack = pack_suite;
    gDialogSuite = builtin_layer_frame::suites->user;
}

// The entry comes back as a Pascal string, with its length in byte 0. The buffer starts zeroed, so
// an entry that writes nothing gives an empty string.
std::string list_entry(short list, short index) {
    unsigned char p[256] = {0};
    GetIndexString(p, list, index);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The page and the images go beside the document; an untitled document's beside the home folder.
void default_paths(InstanceData& d) {
    std::string folder;
    if (canvas* doc = canvas::main_buffer) folder = std::string(doc->getPathPOSIX());
    // HOME is used when there is no document or its path is empty; without either, the folder
    // stays empty. Trailing slashes are then removed, but a lone "/" is kept, so "/a/b//" becomes
    // "/a/b".
    if (folder.empty())
        if (const char* home = std::getenv("HOME")) folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    d.SetImagesFolderPath(folder);
    d.SetHtmlFilePath(folder + TKVFile::GetSeparator() + list_entry(kNameStrings, 2));
}

// One instance for the length of a host call.
struct instance_scope {
    instance_scope() { gInstanceData = new InstanceData(); }
    // Resetting the global matters as much as the delete: render takes a non-null gInstanceData to
    // mean that another host call is still at work.
    ~instance_scope() {
        delete gInstanceData;
        gInstanceData = nullptr;
    }
};

// Makes the layer, places it over the current one, then runs the dialog on a temporary instance.
// Failures up to the creation of the layer return directly; a dialog that ends in an error takes
// the new layer away again.
AIErr menu_hit(PFloaterMessage* m) {
    share_suites();
    const std::string name = list_entry(kSlicerStrings, 1);
    // Taken before NewFloater, so that going back to it also undoes the creation of the layer.
    void* checkpoint = get_undo_checkpoint();
    void* document = nullptr;
    suites.picture->GetCurrentCanvas(&document);
    void* current = nullptr;
    suites.picture->GetCurrentPicture(&current);
    int16_t height = 0, width = 0;
    // The current layer (when there is one) gives the size and the place.
    cruiser* under = current && current != document ? static_cast<canvas*>(document)->floating_picture : nullptr;
    if (under) {
        height = int16_t(under->bounds.bottom - under->bounds.top);
        width = int16_t(under->bounds.right - under->bounds.left);
    } else {
        suites.picture->GetPictureSize(document, &height, &width);
    }
    // The new layer is handed back in m->layer, which the steps below and the host's message both
    // use.
    if (const AIErr e = suites.floater->NewFloater(m->d.plugin_ref, &m->layer, name.c_str(), kFloaterResizing,
                                                   height, width, nullptr))
        return e;
    if (!m->layer) return kCantErr;
    if (under) {
        PFloaterRect g{};
        suites.floater->GetGlobalRect(m->layer, &g);
        const Rect& s = under->bounds;
        // The top and bottom amounts are equal and opposite, and so are left and right. With the
        // new layer at top 0 and the current one at top 40, they are -40 and 40.
        const PFloaterRect move{int16_t(g.top - s.top), int16_t(g.left - s.left), int16_t(s.top - g.top),
                                int16_t(s.left - g.left)};
        suites.floater->SetSize(m->layer, &move);
    }
    instance_scope scope;
    gInstanceData->InitFloaterAttributes(m->layer);
    default_paths(*gInstanceData);
    // The interest rectangle is the layer's whole size, which InitFloaterAttributes has just put
    // into sizeRect.
    const PFloaterRect interest{gInstanceData->sizeRect.top, gInstanceData->sizeRect.left,
                                gInstanceData->sizeRect.bottom, gInstanceData->sizeRect.right};
    suites.floater->SetInterestRect(m->layer, &interest);
    // The instance's dialog state and the frame's in_dialog flag are set and cleared as a pair
    // around the modal call. While the first is set, render leaves the layer's pixels to the
    // dialog.
    gInstanceData->EnterDialog();
    in_dialog = true;
    const AIErr e = ImageSlicerDialog(m->layer, true);
    in_dialog = false;
    gInstanceData->ExitDialog();
    // Any dialog error removes the layer, but only a user stop is reported to the host; other
    // errors come back as kNoErr.
    if (e != kNoErr) revert_to_undo_checkpoint(checkpoint);
    return e == kUserStopErr ? kUserStopErr : kNoErr;
}

// Opens the dialog on an existing layer, with false where menu_hit passes true for a new one. No
// checkpoint is taken here, and the dialog's result does not reach the host.
AIErr options(PFloaterMessage* m) {
    share_suites();
    instance_scope scope;
    gInstanceData->InitFloaterAttributes(m->layer);
    gInstanceData->EnterDialog();
    in_dialog = true;
    ImageSlicerDialog(m->layer, false);
    in_dialog = false;
    gInstanceData->ExitDialog();
    return kNoErr;
}

AIErr render(PFloaterMessage* message) {
    share_suites();
    auto* m = reinterpret_cast<PFloaterRenderMessage*>(message);
    if (!m->rect) return kBadParameterErr;
    const Rect area{m->rect->top, m->rect->left, m->rect->bottom, m->rect->right};
    // A render can arrive while another host call holds the instance. Making a second one here
    // would replace the global, and its scope would leave it null for the outer call.
    if (gInstanceData) {
        // A dialog's own drawing is not overwritten while it is open.
        if (!gInstanceData->InDialog() && gInstanceData->attributesReady) FillFloater(*gInstanceData, m->layer, area);
        return kNoErr;
    }
    void* pack = nullptr;
    suites.floater->GetPackData(m->layer, &pack);
    const Handle h = static_cast<Handle>(pack);
    // Without packed data there is no grid to draw, so this is refused before an instance is made.
    if (!h || !*h) return kBadParameterErr;
    instance_scope scope;
    // The attributes are read from the layer before the packed grid is unpacked into the instance.
    // If unpacking fails, the scope still deletes the instance and nothing is drawn.
    gInstanceData->InitFloaterAttributes(m->layer);
    if (const AIErr e = gInstanceData->UnPackData(reinterpret_cast<const UInt8*>(*h), int32_t(GetHandleSize(h))))
        return e;
    FillFloater(*gInstanceData, m->layer, area);
    return kNoErr;
}

AIErr update_rect(PFloaterUpdateMessage* m) {
    if (!m->changed || !m->update) return kBadParameterErr;
    PFloaterRect size{};
    suites.floater->GetSize(m->layer, &size);
    // The changed area is cut to the layer: a change from 10 to 50 on a layer ending at 30 gives
    // 10 to 30. When the two do not meet, the result could be reversed, so it becomes all zeros.
    PFloaterRect r{std::max(m->changed->top, size.top), std::max(m->changed->left, size.left),
                   std::min(m->changed->bottom, size.bottom), std::min(m->changed->right, size.right)};
    if (r.bottom <= r.top || r.right <= r.left) r = PFloaterRect{0, 0, 0, 0};
    *m->update = r;
    return kNoErr;
}

// Stand in for the frame's option hooks. This layer keeps its settings in its packed grid, so
// there are no option bytes to default, swap, copy or look up.
void no_defaults(UInt8*) {}
void no_swap(UInt8*) {}
void no_copy(UInt8*, const UInt8*) {}
bool no_table(const UInt8*, UInt8*) { return false; }
bool no_dialog(void*, Handle*, bool, AIErr* error) {
    *error = kNoErr;
    return false;
}

// A Pascal string: the leading \x18 is the length, 24 characters, and has to change with the text.
const unsigned char kIdentifier[] = "\x18" "KVR Image Slicer Floater";

const layer_kind& kind() {
    // Filled by position, so the entries have to stay in the order of layer_kind's fields. It is
    // built on the first call.
    static const layer_kind k{"Plugins|Image_Slicer", kIdentifier, kSlicerStrings, 1, false, true, true, 0,
                              no_defaults, no_swap, no_copy, no_table, no_dialog, menu_hit, options, render,
                              update_rect, false};
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) {
    auto* head = static_cast<AIPluginMessage*>(message);
    // At startup the suites are acquired before the message is dispatched, and a failure ends the
    // startup there. The 1 is the number of entries in kPackImport.
    if (selector && head && std::strcmp(selector, ai_selector::kStartup) == 0)
        if (const AIErr e = acquire_suites(head->basic, kPackImport, 1)) return e;
    return dispatch(kind(), selector, message);
}

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
// Constructing this object is what hands ENTRYPOINT to the plug-in base class; nothing else here
// refers to it.
Plugin plugin;

}  // namespace

}  // namespace ImageSlicer
