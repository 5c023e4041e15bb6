// Alerts of the older code: stop, caution and note alerts chosen by number, their message the
// indexed string set as parameter ^0, each centred on the active monitor, Return and Enter
// pressing the default button and Escape (or Command-period) item 2. An alert is always shown.
#pragma once

#include <string>

#include "app/resources/IndexStrings.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

// The one-message template and the one that can be cancelled.
constexpr short kMessageAlert = 6;
constexpr short kMessageCancelAlert = 146;
// What the plug-in host hands back for a callback it does not offer.
constexpr long kUnimplementedResult = 0x21494D50;  // '!IMP'

// The default item of the alert being shown: 2 when its template's stages word has bit 3.
extern short def_item;
extern ModalFilterUPP AlertFilterUPP;
Boolean alert_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item);
void init_utility();
void term_utility();

// Template `id` with the parameter texts set before; the item hit, 2 for a missing template
// (a stop alert beeps, the others report the missing template).
short stop_alrt(short id);
short caution_alrt(short id);
// The save-changes question: beside Return, Enter, Escape and Command-period, S presses Save
// (button 1), C Cancel (2) and D Don't Save (3).
short save_caution_alrt(short id);
short note_alrt(short id);

// The message of list 1, index n (or the given text) as ^0 on the one-message template.
short stop_alert(short n);
short stop_alert(short list, short index, unsigned char* text);
// The text (its first 255 bytes) as ^0 on the one-message template, as a stop alert.
short stop_alert_text(const std::string& text);
// The format with its first `conversion` ("%s", "%d") replaced by value.
std::string fill_first(std::string format, const char* conversion, const std::string& value);
// The same with a path, shortened in its middle with "…" where the whole text would pass the 255
// bytes an alert shows, so that the path's end (the folder or file it names) is never cut off.
std::string fill_first_path(std::string format, const char* conversion, const std::string& path);
// Tells the user once in the run, with the folder's name, that what they stored there (a named
// program, a library item) could not be kept: its disk is full or it cannot be written.
void tell_work_not_kept(const std::string& folder);
// True only the first time in the run the folder is named as one where something could not be
// kept, by the telling above or by the settings' at quit: each folder is named to the user once.
bool first_not_kept_in(const std::string& folder);
short stop_cancel_alert(short n);
short caution_alert(short n);
// A caution with OK and Cancel: 1 for OK.
short caution_cancel_alert(short n);
short note_alert(short n);
short note_alert2(short n, short id);
// The plug-in message format of list 25 filled with the four characters of `code`, `text` after.
short note_alert_plugin(short index, long code, char* text);
// The text itself on the one-message template, shown by the system stop alert.
short error(const char* text);

long unimplemented_msg(short index, long code, char* name);
long zvtUnimplemented();
long zvtUnimplementedSilent();
