// What a page shows besides its file: texts set by name, options appended to its lists and
// the states of its checkboxes, merged into the page's markup before it is laid out. The
// page's markup marks them by id: an element whose text a name sets, a "select" whose options
// become lines (with an "href" each option after the first links to that address followed by
// its number), an "input" checkbox shown as a box whose click links to its "href" followed by
// "true" or "false". Scripts are dropped.
#pragma once

#include <map>
#include <string>
#include <vector>

// Pages larger than this are not the program's own.
constexpr long long kLargestPage = 1 << 20;

struct PageState {
    std::string source;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<std::string>> options;
    std::map<std::string, bool> checks;
    // The markup of each subframe that may load, by the "src" its element gives: drawn in the
    // element's place.
    std::map<std::string, std::string> frames;
};

// The markup to lay out.
std::string PageHTML(const PageState& page);
// The plain assignment of a double-quoted text to a name (backslash escapes allowed) sets that
// name's text; true then. Any other script is not run: false.
bool RunPageScript(PageState& page, const std::string& script);
// A checkbox's link flips its state and gives its address with the new state; any other link
// comes back unchanged.
std::string ToggleLink(PageState& page, const std::string& link);
// Text made safe inside markup.
std::string EscapeMarkup(const std::string& text);
