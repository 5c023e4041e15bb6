/*
 * Holds the one table of callbacks that script code calls through, together with the script error
 * texts and the number of the brush looks' resource file. The table begins with null entries and
 * install_script_services replaces it whole, so script_services() can be called at any time, but
 * an entry has to be tested for null before it is called.
 */
#include "scripts/ScriptServices.h"

namespace {
ScriptServices gServices{};
short gBrushLooksRsrcid = -1;

// The scripting error list, one item a line.
const char* const kScriptErrors[] = {
    "The script could not be read.",
    "There is not enough memory to open the script file.",
    "The script file's header is damaged: it claims too many header pages.",
    "There is not enough memory for the script file's header.",
    "The script file's header could not be read.",
    "The script file is damaged: its number of script slots does not fit its header.",
    "The script file is damaged: its number of scripts is out of range.",
    "The script file is damaged: its data map does not fit its header.",
    "The script file is damaged: its page bitmap is misplaced.",
    "The script file is damaged: its tables or page chains are inconsistent.",
    "A page number of the script file is out of range.",
    "A script number of the script file is out of range.",
    "The script file is full: no page entry is left.",
    "A page entry of the script file is out of range.",
    "A script that is only being read cannot be extended.",
    "A script that is only being read cannot be written.",
    // The script list.
    "The script names a parameter change without an operation. The list ends there.",
    "The script names a parameter change without an operation. The list ends there.",
    "The script holds a command without an operation. The list ends there.",
    "A command of the script could not describe its values. The list ends there.",
    "The script list could not be read.",
    "The script could not be found where the list expected it.",
    "A command of the script could not be read.",
    "A command of the script could not be written back.",
    "Only selected commands that follow one another are copied.",
};
}  // namespace

void install_script_services(const ScriptServices* services) {
    // The struct is copied, so the caller's own may go away afterwards. Nothing is merged: an
    // entry left null in the new table clears the one installed before, and references handed out
    // earlier see the new entries.
    gServices = services ? *services : ScriptServices{};
}
const ScriptServices& script_services() { return gServices; }

const char* script_error_text(short n) {
    // The count follows the array. Items start at 1, so item 1 is kScriptErrors[0], and 0 or 26
    // gives null. A text inserted in the middle would shift the numbers callers use.
    constexpr short count = short(sizeof kScriptErrors / sizeof kScriptErrors[0]);
    return n >= 1 && n <= count ? kScriptErrors[n - 1] : nullptr;
}

void SetBrushLooksRsrcid(short file) { gBrushLooksRsrcid = file; }
short GetBrushLooksRsrcid() { return gBrushLooksRsrcid; }
