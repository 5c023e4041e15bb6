// Walking a layer tree: an explicit-stack iterator over up to 16 nesting levels that returns
// layer objects one at a time, bottom up or top down, and recursive visitors.
#pragma once

#include "document/layers/Cruiser.h"

class CruiserIterator {
public:
    static constexpr int kMaxDepth = 16;

    CruiserIterator() = default;  // Start before use
    CruiserIterator(queue* list, bool return_groups, bool forward) {
        Start(list, return_groups, forward);
    }
    void Start(queue* list, bool return_groups, bool forward);

    // The next object bottom up (next_item) or top down (prev_item); null at the end. Each
    // returned container has its nesting level written.
    cruiser* next_item();
    cruiser* prev_item();
    // Right after next_item returned a container it entered, leaves it: the walk goes on
    // after its members.
    void skip_members();
    cruiser* next_real_picture();
    cruiser* prev_real_picture();

    // The element of the root list that the walk is inside, or fallback at the root.
    cruiser_group* find_enclosing_group(cruiser_group* fallback) const;
    // The outermost closed group around the position, or fallback.
    cruiser_group* find_enclosing_closed_group(cruiser_group* fallback) const;
    // The element of root's list that contains item (item itself when it is one); null when
    // item is not in the tree.
    cruiser* real_find_enclosing_group(cruiser_group* root, cruiser* item);

    UInt8 current_selected = 0;
    bool inside_closed = false;

private:
    bool exhausted(int d) const { return !items[d] || items[d] == heads[d]; }
    // Enters c's child list; false when the walk is already at the deepest level.
    bool descend(cruiser* c, bool forward);
    void take_selected(cruiser* c, int d);

    short depth = 0;
    queue* heads[kMaxDepth] = {};
    queue* items[kMaxDepth] = {};
    cruiser* containers[kMaxDepth] = {};
    bool saved_closed[kMaxDepth] = {};
    bool return_groups = false;
};

// Containers: groups and raster pictures that hold layers of their own.
bool is_cruiser_container(cruiser* c);

void fafg_group(cruiser_group* group, void (*procedure)(cruiser*), bool include_groups);
void for_all_floaters_in_group(cruiser_group* group, void (*procedure)(cruiser*));
void for_all_floaters_including_group(cruiser_group* group, void (*procedure)(cruiser*));
void fasf_group(cruiser_group* group, void (*procedure)(cruiser*), bool all);
// Over the current document.
void for_all_selected_floaters(void (*procedure)(cruiser*));
void for_all_selected_shapes(void (*procedure)(cruiser*));
void for_all_floaters(void (*procedure)(cruiser*));

short count_visible_floaters(canvas* c);
short count_selected_floaters(cruiser_group* group);
bool asf_are_real_pictures(cruiser_group* group);
bool document_contains_shapes(cruiser_group* group);
// Rebuilds the Layers panel's list and the controls that follow the layer selection.
void redo_flo_list();
