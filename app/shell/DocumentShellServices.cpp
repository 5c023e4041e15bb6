/*
 * Gives the document model the shell's alerts and string lookup; note alerts appear as stop
 * alerts, their answer dropped.
 */
#include "app/shell/DocumentShellServices.h"

#include "app/shell/Alerts.h"

void install_shell_document_services(DocumentServices& s) {
    s.stop_alert = stop_alrt;
    s.note_alert = [](short n) { stop_alrt(n); };
    s.get_index_string = GetIndexString;
}
