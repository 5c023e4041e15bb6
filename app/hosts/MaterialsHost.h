// The paper texture and the gradient bound to the program: their alerts, the colours of the
// two-colour gradient, the default paper library the workspace start-up opens, and the paper
// each document keeps.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

class canvas;

// The default paper library's file in the installation folder.
constexpr const char* kDefaultPaperLibrary = "papers/Lumivar Papers.rsrc";
constexpr const char* kDefaultGradientLibrary = "gradients/Lumivar Gradients";
constexpr const char* kDefaultWeaveLibrary = "weaves/Lumivar Weaves";
// The folders of the pattern and nozzle libraries: in the installation's content folder, and
// in the user's.
constexpr const char* kPatternLibraryFolder = "patterns";
constexpr const char* kNozzleLibraryFolder = "nozzles";
constexpr const char* kUserPatternLibraryFolder = "Patterns";
constexpr const char* kUserNozzleLibraryFolder = "Nozzles";
// The naming dialog of Save Weave.
constexpr short kWeaveNameDialog = 5;
// Opens the remembered gradient library, else the user's copy of the default one, with its
// icons made and the selector filled.
void open_start_up_gradients();

// Opens the remembered weave library, else the user's copy of the default one, with its icons
// made, the selector filled and its weave current; false when none could be had.
bool open_start_up_weaves();

// Opens the application and user pattern (nozzle) libraries, the user's made when its folder
// has none, fills the selector and makes its item current; false when none could be had.
bool open_start_up_patterns();
bool open_start_up_nozzles();

void install_material_services();
// The Capture Paper dialog: the name (item 3; OK dimmed while it is empty) and the crossfade
// slider drawn in item 4, 0 to 100. 1 on OK with both taken in, 0 on Cancel, -1 when it cannot
// be shown.
int ask_capture(unsigned char* name, short* crossfade);
// Opens the default paper library and makes its first paper current, and makes the two-colour
// gradient current; false when the library or its first paper cannot be had.
bool open_default_materials();
// The user's image portfolio (string list 3's item), made empty when missing; false when it
// cannot be had.
constexpr short kImagePortfolioNameItem = 31;
bool open_start_up_image_portfolio();
// A copy of the current paper's record for a new document (null when there is none).
Handle current_paper_copy();
// A document that becomes current brings its own paper: one without a paper first takes a
// copy of the current one.
void follow_document_paper(canvas* doc);
