/*
 * Gives a document a group number while an object lives, then writes the group's name into the
 * newest records that carry it. The constructors take the number through start; the destructor
 * names the records and puts back the number start found, so nested objects must end in reverse
 * order of their making.
 */
#include "document/undo/MetaUndo.h"

#include "document/canvas/Canvas.h"
#include "document/undo/UndoStore.h"

long CMetaUndo::mGroupCount = 0;

namespace {
MetaUndoNames gNames{};
constexpr short kActionNamesList = 17;
}  // namespace

void install_meta_undo_names(const MetaUndoNames* names) {
    gNames = names ? *names : MetaUndoNames{};
}

CMetaUndo::CMetaUndo(canvas* d, const std::wstring& t, const std::wstring& k)
    : doc(d), table(t), key(k) {
    start();
}

CMetaUndo::CMetaUndo(canvas* d, short index) : doc(d), text_index(index) { start(); }

void CMetaUndo::start() {
    if (!doc) return;
    previous_group = doc->getMetaUndoGroup();
    if (previous_group != 0) return;  // joins the enclosing group
    // Records keep the low 16 bits, and 0 there means ungrouped: skip numbers that end so.
    do ++mGroupCount;
    while (SInt16(mGroupCount) == 0);
    doc->setMetaUndoGroup(mGroupCount);
}

CMetaUndo::~CMetaUndo() {
    if (!doc) return;
    std::wstring name;
    if (text_index > 0) {
        if (gNames.list_string) name = gNames.list_string(kActionNamesList, text_index);
    } else if (gNames.table_string) {
        name = gNames.table_string(table, key);
    }
    const long group = doc->getMetaUndoGroup();
    // The walk goes from the newest record back and ends at the first one of another group.
    for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) {
        undo_stack_entry* e = undo_entry_of(q);
        if (e->group != SInt16(group)) break;
        // A name is written whole or not at all, as it needs a place for the closing zero.
        if (name.size() < size_t(kUndoNameLength)) {
            for (size_t i = 0; i < name.size(); ++i) e->name_text[i] = UInt32(name[i]);
            e->name_text[name.size()] = 0;
        }
    }
    doc->setMetaUndoGroup(previous_group);
}
