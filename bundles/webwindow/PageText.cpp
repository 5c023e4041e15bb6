/*
 * Builds the markup the layout shows from a page's source and reads that source's scripts,
 * elements, pictures and subframes, by scanning the text for tags without building a tree. What
 * changes lives in the PageState the callers pass in: set texts, checkbox states and loaded
 * subframes are kept beside the source, which stays as it was, and PageHTML merges them in anew at
 * each call. LoadSubframes has to run before PageImages and PageHTML, because both find a
 * subframe's content through the maps it fills. Frames and pictures are looked up by the keys
 * frame_key makes, so loading, listing and showing must build them alike.
 */
#include "bundles/webwindow/PageText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bundles/webwindow/LinkPolicy.h"

namespace {

// page_html puts this before a checkbox's id to make its link, and ToggleLink knows such a link by
// it.
constexpr const char* kCheckLink = "lumivar-page-check:";

// Works byte by byte and keeps the length, so a position found in the lowered copy also holds in
// the original; the searches below depend on that. The cast is needed because tolower is undefined
// for negative char values.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of an attribute inside one tag's text; empty when absent.
std::string attribute(const std::string& tag, const std::string& name) {
    // Names are sought in the lowered copy, so name must be given in lower case; the value is cut
    // from tag itself and keeps its case.
    const std::string low = lower(tag);
    size_t at = 0;
    while ((at = low.find(name, at)) != std::string::npos) {
        // A space must stand before the name, so "src" is not found inside "data-src".
        const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
        size_t p = at + name.size();
        while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
        // Without a "=" after it the match is not taken, and the search goes on behind it.
        if (starts && p < low.size() && low[p] == '=') {
            ++p;
            while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
            if (p >= tag.size()) return std::string();
            const char quote = tag[p];
            if (quote == '"' || quote == '\'') {
                const size_t end = tag.find(quote, p + 1);
                // A quoted value may hold spaces and the other kind of quote; one whose quote
                // never closes counts as empty.
                return end == std::string::npos ? std::string() : tag.substr(p + 1, end - p - 1);
            }
            // An unquoted value ends at a space or at the tag's end: "<img src=a.png>" gives
            // "a.png".
            size_t end = p;
            while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
            return tag.substr(p, end - p);
        }
        at += name.size();
    }
    return std::string();
}

// The layout takes a tag's name after any spaces that follow its "<", as this does.
std::string tag_name(const std::string& tag) {
    // Starts behind the "<". "< IMG src=x>" gives "img", while "</b>" and "<!--" give an empty
    // name because their next character is neither letter nor digit; callers tell opening tags
    // from others by that.
    size_t from = 1;
    while (from < tag.size() && std::isspace(static_cast<unsigned char>(tag[from]))) ++from;
    size_t p = from;
    while (p < tag.size() && std::isalnum(static_cast<unsigned char>(tag[p]))) ++p;
    return lower(tag.substr(from, p - from));
}

}  // namespace

// Each character is replaced once, so an "&" added here is not escaped again. The double quote is
// covered, so the result may stand in a double-quoted attribute; the single quote is not, so it
// must not stand in a single-quoted one.
std::string EscapeMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// What a subframe's file holds between its body tags (all of it without them).
std::string frame_body(const std::string& markup) {
    // "<body class=x>Hi</body>" gives "Hi". Without a closing body tag everything up to the end is
    // taken.
    const std::string low = lower(markup);
    const size_t body = low.find("<body");
    const size_t open = body == std::string::npos ? std::string::npos : markup.find('>', body);
    const size_t from = open == std::string::npos ? 0 : open + 1;
    const size_t until = low.find("</body", from);
    return markup.substr(from, until == std::string::npos ? std::string::npos : until - from);
}

// The zero byte keeps the parts apart: "b.html" inside the frame "a.html" gets "a.html", a zero
// byte, "b.html", so the same address in two frames has two keys. On the page itself the key is
// the plain address.
std::string frame_key(const std::string& holder, const std::string& src) {
    return holder.empty() ? src : holder + '\0' + src;
}

using Frames = std::map<std::string, std::string>;

// The markup in, its set texts, lists and checkboxes taken from values, the loaded subframes
// from frames and the pictures from images by the key of the frame that holds it (empty for the
// page itself).
std::string page_html(const PageState& values, const std::string& in, const Frames& frames,
                      const Frames& images, const std::string& holder);

// A width or height attribute passed on: digits only.
std::string size_attribute(const std::string& tag, const char* name) {
    // "120" passes; "50%", "12px" and anything over five digits are dropped. With digits only, the
    // value needs no escaping.
    const std::string value = attribute(tag, name);
    if (value.empty() || value.size() > 5 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return std::string(" ") + name + "=\"" + value + "\"";
}

// The "src" an "img" of the markup at holder shows: the one a script gave it, on the page itself.
std::string image_source(const PageState& page, const std::string& tag, const std::string& holder) {
    // Scripts see only the elements of the page's own source, so an "img" in a subframe with the
    // same id keeps its own address.
    if (holder.empty()) {
        auto it = page.sources.find(attribute(tag, "id"));
        if (it != page.sources.end() && !attribute(tag, "id").empty()) return it->second;
    }
    return attribute(tag, "src");
}

}  // namespace

std::string PageHTML(const PageState& page) {
    return page_html(page, page.source, page.frames, page.images, std::string());
}

namespace {

// One pass in which p is the first character not yet handled. Each branch either writes a
// replacement and moves p past what it replaced, or lets the tag through unchanged at the end.
std::string page_html(const PageState& page, const std::string& in, const Frames& frames,
                      const Frames& images, const std::string& holder) {
    std::string out;
    size_t p = 0;
    while (p < in.size()) {
        const size_t lt = in.find('<', p);
        if (lt == std::string::npos) {
            out.append(in, p, std::string::npos);
            break;
        }
        out.append(in, p, lt - p);
        const size_t gt = in.find('>', lt);
        if (gt == std::string::npos) break;  // a cut tag ends the page
        const std::string tag = in.substr(lt, gt - lt + 1);
        const std::string name = tag_name(tag);
        p = gt + 1;
        // A tag without a name, but for a closing tag, a comment or a declaration, is left out:
        // the layout may find a name in it past a space of its own (a picture never read).
        if (name.empty() && tag.compare(0, 2, "</") != 0 && tag.compare(0, 2, "<!") != 0 &&
            tag.compare(0, 2, "<?") != 0)
            continue;
        // The content is jumped over as a whole, since a "<" in a script is no tag. A script that
        // is never closed drops the rest of the markup.
        if (name == "script") {
            const size_t end = lower(in).find("</script", p);
            if (end == std::string::npos) break;
            const size_t close = in.find('>', end);
            p = close == std::string::npos ? in.size() : close + 1;
            continue;
        }
        if (name == "iframe" || name == "frame") {
            const std::string key = frame_key(holder, attribute(tag, "src"));
            auto frame = frames.find(key);
            // What stands between the iframe tags is left out whether or not the frame was loaded.
            // A "frame" has no closing tag to look for.
            if (name == "iframe") {
                const size_t end = lower(in).find("</iframe", p);
                const size_t close = end == std::string::npos ? std::string::npos : in.find('>', end);
                if (close != std::string::npos) p = close + 1;
            }
            if (frame == frames.end()) continue;
            // Its scripts dropped, its own subframes in theirs; the page's set values are its own.
            static const PageState kNoValues;
            // The frame's key becomes the holder for what is inside it, so inner frames and
            // pictures are found under the full chain of addresses. With no values given, a select
            // in a frame has no options and is left out, and a checkbox follows its markup.
            out += "<div class=\"frame\">" +
                   page_html(kNoValues, frame_body(frame->second), frames, images, key) + "</div>";
            continue;
        }
        if (name == "img") {
            // Only a picture the loader read; never an address the layout would look up itself.
            auto picture = images.find(frame_key(holder, image_source(page, tag, holder)));
            // The tag is written anew with only the picture's name and its checked size; its other
            // attributes do not reach the layout.
            if (picture != images.end())
                out += "<img src=\"" + EscapeMarkup(picture->second) + "\"" +
                       size_attribute(tag, "width") + size_attribute(tag, "height") + ">";
            continue;
        }
        const std::string id = attribute(tag, "id");
        if (name == "select") {
            const size_t end = lower(in).find("</select", p);
            const size_t close = end == std::string::npos ? std::string::npos : in.find('>', end);
            // The options in the markup are not shown; the list comes from page.options alone, and
            // a select with no entry there is left out.
            p = close == std::string::npos ? in.size() : close + 1;
            const std::string href = attribute(tag, "href");
            auto it = page.options.find(id);
            if (it == page.options.end()) continue;
            out += "<div class=\"list\">";
            // Entry 0 stands in bold and is no link; the others link to the href followed by their
            // index. With href "pick?" and the entries Red, Green, the page shows Red in bold and
            // Green linked to "pick?1".
            for (size_t i = 0; i < it->second.size(); ++i) {
                const std::string text = EscapeMarkup(it->second[i]);
                if (i == 0)
                    out += "<b>" + text + "</b><br>";
                else if (!href.empty())
                    out += "<a href=\"" + EscapeMarkup(href) + std::to_string(i) + "\">" + text + "</a><br>";
                else
                    out += text + "<br>";
            }
            out += "</div>";
            continue;
        }
        if (name == "input" && lower(attribute(tag, "type")) == "checkbox") {
            auto it = page.checks.find(id);
            // A state kept by ToggleLink goes before the markup's own "checked".
            const bool on = it != page.checks.end() ? it->second : !attribute(tag, "checked").empty();
            out += "<a href=\"" + std::string(kCheckLink) + EscapeMarkup(id) + "\">" + (on ? "[x]" : "[ ]") + "</a>";
            continue;
        }
        out += tag;
        auto text = id.empty() ? page.texts.end() : page.texts.find(id);
        // A tag has at least "<" and ">", so size() - 2 is in range; a "/" there means the element
        // holds no content to replace.
        if (text != page.texts.end() && !name.empty() && tag[tag.size() - 2] != '/') {
            const size_t end = lower(in).find("</" + name, p);
            // Without a closing tag it is unknown where the old content ends, so that content is
            // kept and the set text is not shown.
            if (end == std::string::npos) continue;
            out += EscapeMarkup(text->second);
            // p stays at the closing tag, which the next round copies. With the text "1<2" set for
            // n, "<b id=n>old</b>" becomes "<b id=n>1&lt;2</b>".
            p = end;
        }
    }
    return out;
}

}  // namespace

// Accepts exactly one assignment of a double-quoted text to a name, with or without a semicolon,
// such as title = "Hi"; and nothing else. The page is changed only once the whole script has
// matched, so false means it is untouched. RunFromProgram ignores the result: the script goes on
// to Run either way.
bool RunPageScript(PageState& page, const std::string& script) {
    size_t p = 0;
    auto skip = [&] {
        while (p < script.size() && std::isspace(static_cast<unsigned char>(script[p]))) ++p;
    };
    skip();
    const size_t start = p;
    while (p < script.size() && (std::isalnum(static_cast<unsigned char>(script[p])) || script[p] == '_')) ++p;
    if (p == start || std::isdigit(static_cast<unsigned char>(script[start]))) return false;
    const std::string name = script.substr(start, p - start);
    skip();
    if (p >= script.size() || script[p] != '=') return false;
    ++p;
    skip();
    if (p >= script.size() || script[p] != '"') return false;
    ++p;
    std::string value;
    bool closed = false;
    while (p < script.size()) {
        const char c = script[p++];
        if (c == '"') {
            closed = true;
            break;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash as the very last character escapes nothing, and the text is not closed
        // either.
        if (p >= script.size()) return false;
        const char e = script[p++];
        switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            default: value += e;  // \" \\ \' \/ and the rest stand for themselves
        }
    }
    if (!closed) return false;
    skip();
    if (p < script.size() && script[p] == ';') ++p;
    skip();
    // Anything left over refuses the whole script: with a = "x"; b = "y"; not even a is set.
    if (p != script.size()) return false;
    page.texts[name] = value;
    return true;
}

// Any other link comes back unchanged. For a checkbox the state is turned over and its href comes
// back with the new state added: "opt=" on a box that is off gives "opt=true". Without an href the
// result is empty, though the state has still changed.
std::string ToggleLink(PageState& page, const std::string& link) {
    const std::string prefix = kCheckLink;
    if (link.compare(0, prefix.size(), prefix) != 0) return link;
    const std::string id = link.substr(prefix.size());
    // The element's address is in the page's markup.
    std::string href;
    const std::string& in = page.source;
    for (size_t at = in.find("<"); at != std::string::npos; at = in.find('<', at + 1)) {
        const size_t gt = in.find('>', at);
        if (gt == std::string::npos) break;
        const std::string tag = in.substr(at, gt - at + 1);
        if (tag_name(tag) == "input" && attribute(tag, "id") == id) {
            href = attribute(tag, "href");
            // The first click starts from what the markup showed, so a box drawn as checked turns
            // off rather than on.
            if (page.checks.find(id) == page.checks.end()) page.checks[id] = !attribute(tag, "checked").empty();
            break;
        }
    }
    // An id no input has starts as off here, because the map makes the missing entry as false.
    bool& on = page.checks[id];
    on = !on;
    return href.empty() ? std::string() : href + (on ? "true" : "false");
}

namespace {

// The state shared by one LoadSubframes call through all levels of frames. It holds references to
// that call's arguments and locals, so it must not outlive it.
struct SubframeLoad {
    PageState& page;
    const std::string& folder;  // the page's own, as a real path
    const std::function<bool(const std::string&, int)>& mayLoad;
    std::vector<LoadedSubframe> loaded;
    // Numbers the subframes across all levels, refused ones too, and is handed to mayLoad with
    // each address.
    int count = 0;

    // The subframes of markup (the file at path, reached through the pages on its way), read.
    void frames_of(const std::string& markup, const std::string& path, const std::string& holder,
                   std::vector<std::string>& way, std::vector<std::string>& sources) {
        // sources has one entry for each frame being descended into, so its size is the depth.
        if (int(sources.size()) >= kDeepestSubframe) return;
        const std::string base = path.substr(0, path.rfind('/'));
        for (const std::string& src : ScanPageLinks(markup).subframes) {
            // Without a mayLoad function no subframe is loaded.
            if (!mayLoad || !mayLoad(src, ++count)) continue;
            const std::string file = SubframePath(src, folder, base);
            std::error_code error;
            if (file.empty() || !std::filesystem::is_regular_file(file, error)) continue;
            // A frame holding one of the pages it is inside would never end.
            if (std::find(way.begin(), way.end(), file) != way.end()) continue;
            std::ifstream in(file, std::ios::binary);
            // At most kLargestPage bytes are read and the rest of a longer file is left off. A
            // shorter file ends the read with eof and fail set, which is normal, so only bad() is
            // checked and gcount() gives the true length.
            std::string text(size_t(kLargestPage), '\0');
            in.read(text.data(), kLargestPage);
            if (in.bad()) continue;
            text.resize(size_t(in.gcount()));
            const std::string key = frame_key(holder, src);
            page.frames[key] = text;
            page.frame_files[key] = file;
            // way and sources hold only the frames being descended into and are popped afterwards,
            // so two frames side by side may show the same file while a frame inside itself is
            // refused.
            way.push_back(file);
            sources.push_back(src);
            frames_of(text, file, key, way, sources);
            // Added after the descent, so inner frames come before the one that holds them: for
            // b.html in a.html, first the entry with sources a.html, b.html, then the one with
            // a.html alone.
            loaded.push_back(LoadedSubframe{key, sources});
            sources.pop_back();
            way.pop_back();
        }
    }
};

}  // namespace

std::vector<LoadedSubframe> LoadSubframes(
    PageState& page, const std::string& pagePath,
    const std::function<bool(const std::string&, int)>& mayLoad) {
    // Emptied before anything can fail, so a page whose path cannot be resolved does not keep the
    // frames of an earlier load.
    page.frames.clear();
    page.frame_files.clear();
    std::error_code error;
    // Resolves symbolic links, so the folder and the entries in way are real paths. It fails when
    // the file does not exist.
    const std::filesystem::path real_page = std::filesystem::canonical(pagePath, error);
    if (error) return {};
    const std::string file = real_page.string(), folder = real_page.parent_path().string();
    SubframeLoad load{page, folder, mayLoad, {}};
    // The page itself is first on the way, so a frame that shows the page again is refused.
    std::vector<std::string> way{file}, sources;
    load.frames_of(page.source, file, std::string(), way, sources);
    // A member of a local object is not moved by a plain return, hence the move.
    return std::move(load.loaded);
}

namespace {

// Each tag of markup outside comments and scripts, with where its element's content starts.
template <typename Visit>
void each_tag(const std::string& in, Visit visit) {
    // visit gets the tag, its lower-case name, the position behind the tag and, for a script only,
    // where its content ends; for other tags that last value is npos. Closing tags are visited
    // too, with an empty name.
    const std::string low = lower(in);
    size_t p = 0;
    while ((p = in.find('<', p)) != std::string::npos) {
        // Comments are skipped before looking for ">", since they may hold whole tags. One that is
        // never closed ends the scan.
        if (in.compare(p, 4, "<!--") == 0) {
            const size_t end = in.find("-->", p + 4);
            if (end == std::string::npos) return;
            p = end + 3;
            continue;
        }
        const size_t gt = in.find('>', p);
        if (gt == std::string::npos) return;
        const std::string tag = in.substr(p, gt - p + 1);
        const std::string name = tag_name(tag);
        p = gt + 1;
        if (name == "script") {
            const size_t end = low.find("</script", p);
            if (end == std::string::npos) return;
            visit(tag, name, p, end);
            // Goes on at the closing tag, so nothing inside the script is taken for a tag.
            p = end;
            continue;
        }
        visit(tag, name, p, std::string::npos);
    }
}

// Markup's text with its tags left out.
std::string text_of(const std::string& markup) {
    // "a <b>c</b>" gives "a c".
    std::string out;
    bool inside = false;
    for (char c : markup) {
        if (c == '<')
            inside = true;
        else if (c == '>')
            inside = false;
        else if (!inside)
            out += c;
    }
    return out;
}

}  // namespace

// Gives the scripts in the order they stand in, which is the order PageScript::Start runs them.
// Scripts inside a comment or without a closing tag are not among them.
std::vector<std::string> PageScriptTexts(const std::string& markup) {
    std::vector<std::string> scripts;
    each_tag(markup, [&](const std::string&, const std::string& name, size_t from, size_t until) {
        if (name == "script" && until != std::string::npos)
            scripts.push_back(markup.substr(from, until - from));
    });
    return scripts;
}

std::map<std::string, PageElement> PageElements(const PageState& page) {
    std::map<std::string, PageElement> elements;
    const std::string& in = page.source;
    // Lowered once for all the closing-tag searches below; its positions match those in the
    // source.
    const std::string low = lower(in);
    each_tag(in, [&](const std::string& tag, const std::string& name, size_t from, size_t) {
        const std::string id = attribute(tag, "id");
        // The first element with an id keeps it; later ones with the same id are passed over.
        if (id.empty() || name.empty() || elements.count(id)) return;
        PageElement& e = elements[id];
        e.tag = name;
        if (name == "img") e.src = image_source(page, tag, std::string());
        auto text = page.texts.find(id);
        if (text != page.texts.end()) {
            // A text set earlier goes before the markup's, so a script reads what the page shows
            // now.
            e.text = text->second;
        } else if (tag[tag.size() - 2] != '/' && name != "img" && name != "input" && name != "br") {
            const size_t end = low.find("</" + name, from);
            if (end != std::string::npos) e.text = text_of(in.substr(from, end - from));
        }
    });
    return elements;
}

std::vector<PageImage> PageImages(const PageState& page, const std::string& pagePath) {
    std::vector<PageImage> images;
    std::error_code error;
    const std::filesystem::path real_page = std::filesystem::canonical(pagePath, error);
    const std::string folder = error ? std::string() : real_page.parent_path().string();
    const auto scan = [&](const std::string& markup, const std::string& holder) {
        std::string base;
        if (!holder.empty()) {
            auto file = page.frame_files.find(holder);
            if (file == page.frame_files.end()) return;
            // Pictures in a subframe are resolved with the folder of the frame's own file; for the
            // page itself base stays empty.
            base = file->second.substr(0, file->second.rfind('/'));
        }
        each_tag(markup, [&](const std::string& tag, const std::string& name, size_t, size_t) {
            if (name != "img") return;
            const std::string src = image_source(page, tag, holder);
            if (src.empty()) return;
            // A picture shown twice is listed twice, under the same key.
            images.push_back(
                PageImage{frame_key(holder, src), src, SubframePath(src, folder, base)});
        });
    };
    scan(page.source, std::string());
    // Only the body part is scanned, the same part page_html shows, and the frame's key serves as
    // holder, so the keys match those looked up there.
    for (const auto& [key, markup] : page.frames) scan(frame_body(markup), key);
    return images;
}
