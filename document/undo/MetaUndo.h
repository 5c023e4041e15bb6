// Makes the undo records opened in one document during the object's life one group, undone and
// redone as one step and named by one action name. Nested objects of the same document join the
// outer group; the outermost one names the group last.
#pragma once

#include <string>

class canvas;

class CMetaUndo {
public:
    // The name from a string table.
    CMetaUndo(canvas* doc, const std::wstring& table, const std::wstring& key);
    // The name from string list 17.
    CMetaUndo(canvas* doc, short text_index);
    ~CMetaUndo();
    CMetaUndo(const CMetaUndo&) = delete;
    CMetaUndo& operator=(const CMetaUndo&) = delete;

    // The last group number handed out.
    static long mGroupCount;

private:
    void start();

    canvas* doc;
    std::wstring table;
    std::wstring key;
    long previous_group = 0;
    short text_index = 0;
};

// The interface texts that name groups: a string table's entry and an entry of a string list.
// Installed at start-up; without them a group has no name.
struct MetaUndoNames {
    std::wstring (*table_string)(const std::wstring& table, const std::wstring& key);
    std::wstring (*list_string)(short list, short index);
};
void install_meta_undo_names(const MetaUndoNames* names);
