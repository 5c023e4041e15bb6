// The property-bar pages of the magic wand, the golden-ratio and layout grid tools, the layer
// adjuster, the crop tool, the selection adjuster and the text tool in the running program: from
// the main loop's waits it makes a document, chooses each tool and clicks or types into its page
// by injected input, reading the setting the control changed after each. The screen is grabbed
// at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_tool_pages_check(const std::string& folder);
bool tool_pages_check_passed();
