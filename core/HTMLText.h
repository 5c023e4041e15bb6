// Text written into an HTML page.
#pragma once

#include <string>

// The text made safe inside an HTML attribute or text: & < > " and ' as character references,
// control characters dropped.
std::string html_escaped(const std::string& text);
