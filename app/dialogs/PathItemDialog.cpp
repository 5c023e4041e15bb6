/*
 * Asks for a name and saves the selected paths of a canvas under it in the path library. The first
 * selected path that has a name suggests the start text, and the accepted name is written back to
 * that path. If the library has the name already the user is asked, and then save_path_item does
 * the saving.
 */
#include "app/dialogs/PathItemDialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/FieldDialog.h"
#include "app/resources/IndexStrings.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/SelectionState.h"

namespace {

constexpr short kDialog = 24, kNameTooLongAlert = 335, kReplaceAlert = 25;
constexpr short kMessages = 1, kUntitled = 6;
enum : short { kName = 3 };

std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The first selected path that has a name, from the front of the list.
frisket* named_selected(queue* paths) {
    // The list is a ring with `paths` as its head, so the walk ends on coming back to it; the null
    // test ends a list that is not linked up.
    for (queue* q = paths->next; q && q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        if ((f->flags & kFrisketSelected) && f->name[0]) return f;
    }
    return nullptr;
}

}  // namespace

short save_frisket(canvas* c) {
    if (!c || path_library_file() == -1 || !c->friskets.next || !are_selected_friskets(c)) return 0;
    frisket* giver = named_selected(&c->friskets);
    unsigned char untitled[256] = {0};
    GetIndexString(untitled, kMessages, kUntitled);
    const std::string start = giver ? text_of(giver->name) : text_of(untitled);
    DialogRef d = open_field_dialog(kDialog, nullptr, kName, start);
    if (!d) return 0;
    std::string name;
    const bool named = run_field_dialog(d, [&] {
        // Captured by reference, so the text of the accepted OK is still there once the dialog has
        // closed.
        name = GetDialogItemString(d, kName);
        // OK does nothing while there is no name.
        if (name.empty()) return false;
        if (name.size() > size_t(kPathItemNameLength)) {
            stop_alrt(kNameTooLongAlert);
            return false;
        }
        return true;
    });
    if (!named) return 0;
    if (giver) {
        // A name longer than the path's own field is cut there, while the library item gets it
        // whole.
        const size_t n = std::min<size_t>(name.size(), kFrisketNameLength);
        giver->name[0] = UInt8(n);
        std::memcpy(giver->name + 1, name.data(), n);
    }
    if (path_item_named(name)) {
        const unsigned char* none = reinterpret_cast<const unsigned char*>("");
        unsigned char shown[256];
        // Longer names were refused in the dialog, so the size fits the single length byte.
        shown[0] = UInt8(name.size());
        std::memcpy(shown + 1, name.data(), name.size());
        ParamText(shown, none, none, none);
        if (caution_alrt(kReplaceAlert) == 2) return 0;
    }
    return save_path_item(c, name);
}
