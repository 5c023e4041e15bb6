// The Save dialog of Save As: the type pop-up over the types the program writes, the name's
// extension following the type, and the area of five boxes ('DITL' 13601: uncompressed, save
// alpha, append extension, lower case, embed profile). It starts in the Save As folder
// remembered (else the Open one) and remembers the folder chosen.
#pragma once

#include "fileio/documents/SaveDialog.h"
#include "fileio/documents/SavingDocuments.h"

// The Save dialog's area.
constexpr short kSaveAreaItems = 13601;

// True when the user accepted: the reply of `options` holds the type, the uncompressed option,
// the name and the folder. With `initialise` the dialog's state starts from the reply (a later
// round of the same Save As keeps what the previous one left).
bool get_save_file(bool initialise, SaveDlgOptions& options);
// The state of the dialog's last round: the boxes, the save-alpha choice.
const SaveDialogState& save_dialog_state();

// The two remembered boxes, read on first use and written back with save (after an accepted
// Save As). An accepted Save dialog leaves in them what the user chose.
bool* so_appendextension(bool save);
bool* so_lowercase(bool save);
