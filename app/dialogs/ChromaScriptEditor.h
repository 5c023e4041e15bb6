// The ChromaScript editor: the modal dialog in which a program is built from the element
// lists into the line, previewed, applied, saved by name in the presets file and opened again.
#pragma once

#include <string>
#include <vector>

#include "color/chroma/ChromaLine.h"
#include "platform/ui/Dialogs.h"

enum : short {
    kChromaEditorDialog = 185,
    kChromaHelpDialog = 186,
    kChromaSaveDialog = 187,
    kChromaReplaceAlert = 188,
    kChromaOpenDialog = 189,
    kChromaDeleteAlert = 17005,
    kChromaNoListAlert = 17006,
    kChromaEditorTexts = 17000,
    kChromaHelpTexts = 17001,
    kChromaHelpExamples = 17002,
};

enum : short {
    kCeRun = 1, kCeCancel = 2, kCeHelp = 3, kCeSave = 4, kCeOpen = 5, kCeApply = 6, kCeLine = 7,
    kCePreviewArea = 25, kCePreview = 28,
};

// Shows the editor; true when the user chose OK, the line (ended by an end element) then in
// *line. The line starts empty at every opening.
bool chroma_script_edit_dialog(std::vector<element>* line);

// The editor while it is open, for what drives it from outside (the running checks).
struct ChromaEditorView {
    DialogRef dialog = nullptr;
    const ChromaLine* line = nullptr;
    short hint = 0;          // the message shown in the line, 0 for none
    std::string hint_text;   // its text
    std::string error_text;  // the first compile error shown under the line
};
ChromaEditorView chroma_editor_view();
// Global point of row `row` of list `list` (0..4) as shown now (the row scrolled into view
// first); false when the list has no such row.
bool chroma_editor_row_point(short list, short row, Point* where);
// The index of the first element of list `list` with that code (and value), or -1.
short chroma_editor_find(short list, SInt16 code, SInt16 value = 0);
// Global point of the middle of element i's box in the line (i == size: just past the end).
Point chroma_editor_line_point(size_t i);

// The open dialog while it is shown (null otherwise) and the global middle of its row.
DialogRef chroma_open_dialog();
bool chroma_open_row_point(short row, Point* where);

// What the presets file is: its resource file reference, -1 when none is open.
void install_chroma_programs_file(short (*file)());

// Storage as the editor uses it, on the current line.
void save_program();
void open_program();
bool load_program(const unsigned char* name);
bool delete_program(const unsigned char* name);
// The stored names as the open dialog lists them: display names, sorted.
std::vector<std::string> chroma_program_list();
