/*
 * Fills the document model's service table with the shell's alerts, strings, pixel maps, event
 * calls and progress display, changing only the entries it names in the caller's table. Entries
 * whose signatures match are plain function pointers, and the lambdas fix an argument or adapt a
 * result.
 */
#include "app/hosts/DocumentShellServices.h"

#include "app/dialogs/Alerts.h"
#include "app/dialogs/MessageBox.h"
#include "app/hosts/PixelMaps.h"
#include "app/dialogs/Progress.h"
#include "app/resources/ToolboxUtilities.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

void install_shell_document_services(DocumentServices& s) {
    s.stop_alert = stop_alrt;
    s.stop_message_alert = [](short n) { return stop_alert(n); };
    s.note_alert = [](short n) { note_alrt(n); };
    s.caution_alert = caution_alrt;
    s.param_text = ParamText;
    s.show_message = [](const std::wstring& text, const TKVStringUTF8& parameter) {
        return MessageBox::Show(text, parameter);
    };
    s.get_index_string = get_index_pstring;
    s.make_pixmap = make_pixmap;
    s.make_empty_pixmap = make_empty_pixmap;
    // An interrupted redraw only looks at the queue; it runs nobody's handlers.
    s.event_avail = [](UInt16 mask, EventRecord* e) -> bool { return EventAvail(mask, e); };
    // A stop mask of 0 means no event ends the flush early, so all queued events matching the mask
    // go.
    s.flush_event = [](UInt16 mask) { FlushEvents(mask, 0); };
    s.wk_start = wk_start;
    s.wk_start_after = wk_start_after;
    s.wk_fraction = [](float fraction) { return wk_fraction(fraction, true); };
    s.wk_fraction_uncancelled = [](float fraction) { wk_fraction(fraction, false); };
    s.wk_done = wk_done;
    // Returns the former setting so that a caller can put it back afterwards, which lets such
    // calls nest.
    s.set_block_abort = [](bool on) {
        const bool was = block_abort;
        block_abort = on;
        return was;
    };
    s.test_abort = test_abort;
}
