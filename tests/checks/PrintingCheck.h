// The running program prints: File > Page Setup and File > Print open their dialogs (answered,
// the print keys set by the answerer); a composite, a grey and a separations job reach a private
// CUPS queue and Ghostscript renders each page to the document's pixels, the separation plates
// with their registration marks and colour bars; Print to a PDF file makes a PDF that pdftoppm
// renders the same; a queue that does not exist gets the hand-over alert. The grabs go to the
// folder.
#pragma once

#include <string>

void start_printing_check(const std::string& folder);
bool printing_check_passed();
void start_printing_without_panel_check(const std::string& folder);
bool printing_without_panel_check_passed();
