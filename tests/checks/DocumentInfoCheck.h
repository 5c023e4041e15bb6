// The running program's Document Info dialog: in a document made by File > New, File > Document
// Info... opens its dialog on the dialog handler; its grab shows the Note tab drawn from the
// tab pictures, a click on the Image tab shows the document's size, resolution and layers and
// hides the note, a click back on Note and typing replaces the note, and OK keeps it in the
// document. The grabs go to the folder.
#pragma once

#include <string>

void start_document_info_check(const std::string& folder);
bool document_info_check_passed();
