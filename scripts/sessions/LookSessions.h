// Brush looks as recorded sessions: each look is a stream of resource chunks in the looks
// library (GetBrushLooksRsrcid), its first chunk named after the look.
#pragma once

#include "platform/core/MacTypes.h"

// Records a session holding the current state into the looks library, then names it from the
// user's answer (ask_name, or the look name dialog when null); a name another look holds is
// refused with stop alert 335 when too long, and asks stop alert 95, whose first button deletes
// that look. False (nothing kept) when the recording cannot be made or naming is cancelled.
bool record_brush_look(StringPtr name, short& id, bool (*ask_name)(StringPtr name));
// What reading a look's text came to. Only an imported look was kept; the others leave the
// library as it was, an older look of the name too.
enum LookImport : short {
    kLookImported = 0,
    kLookNotRead,       // the text could not be read (its reader has said why)
    kLookNothingRecorded,  // the text is empty or blank: there is nothing to keep
};
// Reads a script text file into a new look session of that name; with replace an older look
// of the same name goes once the new one is whole, without asking. Without replace, the look
// name dialog (when one is installed) asks for the name, the given one proposed; a name taken
// asks stop alert 95.
// `named`, when given, receives the name the look was kept under (the name dialog may change it).
LookImport import_brush_look(ConstStr255Param name, const char* path, bool replace, StringPtr named = nullptr);
// The first chunk's id of the look of that name, -1 when there is none.
short find_brush_look(ConstStr255Param name);
// Removes every chunk of the look whose first chunk has that id.
void remove_brush_look(short id);

// The look name dialog: true when it ran; `answer` 1 for OK, 2 for cancel. Installed at
// start-up; without it no name can be asked.
void set_look_name_dialog(bool (*dialog)(StringPtr name, short* answer));
// Asks for a look's name (`name` proposes and receives it); with skip_dialog the answer is 1 at
// once. False when no dialog could be shown.
bool get_new_look_name(StringPtr name, short* answer, bool skip_dialog);
// Removes the look of that name, its chunks up to the first missing id and its two previews.
void delete_brush_look(ConstStr255Param name);
