/*
 * Connects the scripts code to the shell's alerts, indexed strings and progress display through a
 * table of function pointers. The small adapters give the shell's functions the signatures the
 * table needs.
 */
#include "app/shell/ScriptShellServices.h"

#include "app/shell/Alerts.h"
#include "app/shell/IndexStrings.h"
#include "app/shell/MessageBox.h"
#include "app/shell/Progress.h"
#include "core/KVStringUTF8.h"
#include "platform/core/PascalStrings.h"
#include "platform/ui/Dialogs.h"
#include "scripts/ScriptServices.h"

namespace {
constexpr short kScriptingErrorList = 32;

void show_stop_alert(short n) { stop_alrt(n); }
void report_error(const char* text) { error(text); }

void set_param_text(short n, const char* text) {
    if (n < 0 || n > 3 || !text) return;
    Str255 p;
    c2pstrcpy(p, text);
    // One call sets one text: the C string is converted to a Pascal string and placed in slot n,
    // with null in the other three.
    ConstStr255Param texts[4] = {nullptr, nullptr, nullptr, nullptr};
    texts[n] = p;
    ParamText(texts[0], texts[1], texts[2], texts[3]);
}

// A list entry that no source holds is empty here: the scripts code has texts of its own.
void script_index_string(unsigned char* out, short list, short item) {
    if (!GetIndexString(out, list, item)) out[0] = 0;
}
}  // namespace

void error_scripting(short n) {
    std::wstring text;
    // The shell's string list is tried first, then the scripts' own text. If neither knows n, no
    // message appears.
    if (!GetIndexString(text, kScriptingErrorList, n)) {
        const char* own = script_error_text(n);
        if (!own) return;
        text = std::wstring(TKVStringUTF8(own));
    }
    MessageBox::Show(text, TKVStringUTF8("\x01"));
}

void install_script_shell_services() {
    // Static because install_script_services is given a pointer, and the table has to outlive this
    // call. The cast picks one overload of wk_fraction.
    static const ScriptServices services{
        show_stop_alert,     report_error,
        error_scripting,     set_param_text,
        script_index_string, wk_start,
        static_cast<bool (*)(UInt16, bool)>(wk_fraction), wk_done};
    install_script_services(&services);
}
