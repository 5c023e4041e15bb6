// What a page shows besides its file: texts set by name, options appended to its lists and
// the states of its checkboxes, merged into the page's markup before it is laid out. The
// page's markup marks them by id: an element whose text a name sets, a "select" whose options
// become lines (with an "href" each option after the first links to that address followed by
// its number), an "input" checkbox shown as a box whose click links to its "href" followed by
// "true" or "false", an "img" drawn from the picture the page's loader gave for its "src" (or
// left out). Scripts are not shown: the page's script engine runs them.
#pragma once

#include <functional>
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
    // element's place. A subframe's own subframe is found by its holder's key, a NUL, then its
    // own "src".
    std::map<std::string, std::string> frames;
    // The file each loaded subframe was read from, by its key in frames.
    std::map<std::string, std::string> frame_files;
    // The "src" a page script gave an element of the page itself, by the element's id.
    std::map<std::string, std::string> sources;
    // The picture each "img" shows, by its key (its "src", after its subframe's key and a NUL
    // when a subframe holds it): the name the layout finds it by. An "img" without is left out.
    std::map<std::string, std::string> images;
};

// A page framing itself, or frames framing each other, stop at this depth.
constexpr int kDeepestSubframe = 8;

// A subframe that loaded: its key in PageState::frames, and the "src" of its element and of
// each element holding it, the page's own first.
struct LoadedSubframe {
    std::string key;
    std::vector<std::string> sources;
};
// Reads into page.frames each subframe the page's markup asks for and, in turn, theirs, down to
// kDeepestSubframe levels: one loads when mayLoad lets its address (the subframes numbered from 1
// in the order met) and it names a file inside the page's own folder that is not already a page
// on its way. In the order they finish: each after its own subframes, before its holder's next.
std::vector<LoadedSubframe> LoadSubframes(
    PageState& page, const std::string& pagePath,
    const std::function<bool(const std::string& src, int frame)>& mayLoad);

// The markup to lay out.
std::string PageHTML(const PageState& page);
// The plain assignment of a double-quoted text to a name (backslash escapes allowed) also sets
// the text of the element of that id; true then. Any other script sets no text: false.
bool RunPageScript(PageState& page, const std::string& script);
// A checkbox's link flips its state and gives its address with the new state; any other link
// comes back unchanged.
std::string ToggleLink(PageState& page, const std::string& link);
// The text of each "script" element of the page itself, in order.
std::vector<std::string> PageScriptTexts(const std::string& markup);

// An element of the page itself that has an id: its tag name, the text it shows (the text set
// for it, else its markup's with the tags left out) and, for an "img", its "src".
struct PageElement {
    std::string tag, text, src;
};
std::map<std::string, PageElement> PageElements(const PageState& page);

// Each "img" of the page and of its loaded subframes, in order: its key in PageState::images,
// its "src" and the file that names when it lies inside the page's own folder (else empty:
// it is never read).
struct PageImage {
    std::string key, src, file;
};
std::vector<PageImage> PageImages(const PageState& page, const std::string& pagePath);

// Text made safe inside markup.
std::string EscapeMarkup(const std::string& text);
