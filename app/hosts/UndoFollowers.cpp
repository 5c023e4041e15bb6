/*
 * Lets several functions share the undo's single layer-change slot by keeping them in a list and
 * putting one caller of that list in the slot.
 */
#include "app/hosts/UndoFollowers.h"

#include <algorithm>
#include <vector>

#include "document/undo/UndoServices.h"

namespace {

std::vector<void (*)()>& followers() {
    static std::vector<void (*)()> list;
    return list;
}

void call_followers() {
    for (void (*f)() : followers()) f();
}

}  // namespace

void follow_undo_layer_changes(void (*follower)()) {
    std::vector<void (*)()>& list = followers();
    const auto listed = [&](void (*f)()) { return std::find(list.begin(), list.end(), f) != list.end(); };
    UndoServices u = undo_services();
    // The list's own caller must not enter the list, or it would call itself without end.
    if (u.layers_changed && u.layers_changed != call_followers && !listed(u.layers_changed))
        list.insert(list.begin(), u.layers_changed);
    if (!listed(follower)) list.push_back(follower);
    u.layers_changed = call_followers;
    install_undo_services(&u);
}
