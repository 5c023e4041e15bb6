/*
 * Sorts the addresses a page asks for and finds them in its markup. URLScheme isolates the scheme,
 * and DecideLink chooses from it, the frame and the new-window flag what happens. SubframePath
 * then turns a local address into a real file path, refusing whatever resolves outside the page's
 * folder. ScanPageLinks reads links and frames with a small tag reader whose position moves
 * forward only, so broken markup still comes to an end.
 */
#include "bundles/webwindow/LinkPolicy.h"

#include <cctype>
#include <climits>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char* const LumivarScheme = "lumivar";

namespace {

// The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::string lowered(std::string s) {
    for (char& c : s) c = lower(c);
    return s;
}

// Real paths only: ".." and links cannot lead out of the folder.
std::string real(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string percent_decoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it stays as it is. Decoding is done once: "%2541"
        // becomes "%41", not "A".
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::string URLScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    // A colon further on does not make a scheme: in "page.html?t=1:2" the "?" comes first, so the
    // address counts as relative.
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return lowered(url.substr(0, colon));
}

bool IsOwnScheme(const std::string& url) { return URLScheme(url) == LumivarScheme; }

LinkAction DecideLink(const std::string& url, int frame, bool newWindow) {
    const std::string scheme = URLScheme(url);
    // The own scheme is tested first, so neither the frame nor a new window changes its outcome.
    if (scheme == LumivarScheme) return LinkAction::kHandBack;
    // A subframe asking for a web page opens nothing by itself.
    if (scheme == "http" || scheme == "https") return frame == 0 || newWindow ? LinkAction::kOpenInBrowser : LinkAction::kNothing;
    // Local pages only as the page's own subframes; a link never opens a file.
    if (!newWindow && frame > 0 && (scheme.empty() || scheme == "file")) return LinkAction::kLoadPage;
    return LinkAction::kNothing;
}

std::string SubframePath(const std::string& url, const std::string& pageFolder,
                         const std::string& base) {
    if (pageFolder.empty() || url.empty()) return {};
    const std::string scheme = URLScheme(url);
    std::string path;
    if (scheme == "file") {
        path = url.substr(5);
        if (path.rfind("//", 0) == 0) {
            // Only this machine's files: "file:///path" or "file://localhost/path".
            const size_t slash = path.find('/', 2);
            const std::string host = slash == std::string::npos ? path.substr(2) : path.substr(2, slash - 2);
            if (!host.empty() && lowered(host) != "localhost") return {};
            path = slash == std::string::npos ? std::string() : path.substr(slash);
        }
    } else if (scheme.empty()) {
        path = url[0] == '/' ? url : (base.empty() ? pageFolder : base) + "/" + url;
    } else {
        return {};
    }
    // Query and fragment are cut before decoding, so an escaped "%3F" remains part of the file
    // name.
    path = path.substr(0, path.find_first_of("?#"));
    path = percent_decoded(path);
    // An embedded null would end the path early in realpath, which would then check another name
    // than the one asked for.
    if (path.empty() || path.find('\0') != std::string::npos) return {};
    const std::string folder = real(pageFolder), file = real(path);
    // The prefix alone is not enough: for the folder "/p" the file "/pages/x" begins alike, but
    // its next character is "a", not a slash. The size test refuses the folder itself and keeps
    // that index in range. A file that does not exist has no real path and is refused too.
    if (folder.empty() || file.empty() || file.size() <= folder.size() + 1 || file.compare(0, folder.size(), folder) != 0 ||
        file[folder.size()] != '/')
        return {};
    return file;
}

namespace {

// The attributes of one tag from just after its name to its ">" (or the end).
std::vector<std::pair<std::string, std::string>> attributes(const std::string& m, size_t& i) {
    std::vector<std::pair<std::string, std::string>> out;
    const size_t n = m.size();
    while (i < n && m[i] != '>') {
        while (i < n && (std::isspace(static_cast<unsigned char>(m[i])) || m[i] == '/')) ++i;
        if (i >= n || m[i] == '>') break;
        size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(m[i])) && m[i] != '=' && m[i] != '>') ++i;
        std::string name = lowered(m.substr(start, i - start));
        while (i < n && std::isspace(static_cast<unsigned char>(m[i]))) ++i;
        std::string value;
        if (i < n && m[i] == '=') {
            ++i;
            while (i < n && std::isspace(static_cast<unsigned char>(m[i]))) ++i;
            if (i < n && (m[i] == '"' || m[i] == '\'')) {
                // Within quotes a ">" belongs to the value; an unclosed quote runs to the end of
                // the markup.
                const char quote = m[i++];
                start = i;
                while (i < n && m[i] != quote) ++i;
                value = m.substr(start, i - start);
                if (i < n) ++i;
            } else {
                start = i;
                while (i < n && !std::isspace(static_cast<unsigned char>(m[i])) && m[i] != '>') ++i;
                value = m.substr(start, i - start);
            }
        }
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// The first of several attributes of the same name wins; an absent one and an empty one both give
// an empty text.
std::string attribute(const std::vector<std::pair<std::string, std::string>>& list, const char* name) {
    for (const auto& [k, v] : list)
        if (k == name) return v;
    return {};
}

}  // namespace

PageLinks ScanPageLinks(const std::string& markup) {
    PageLinks links;
    const size_t n = markup.size();
    for (size_t i = 0; i < n; ++i) {
        if (markup[i] != '<') continue;
        // Comments hide what they hold.
        if (markup.compare(i, 4, "<!--") == 0) {
            const size_t end = markup.find("-->", i + 4);
            if (end == std::string::npos) break;
            // Stops on the closing ">", which the loop then steps over; an unclosed comment above
            // ends the scan.
            i = end + 2;
            continue;
        }
        size_t j = i + 1;
        while (j < n && std::isalpha(static_cast<unsigned char>(markup[j]))) ++j;
        const std::string tag = lowered(markup.substr(i + 1, j - i - 1));
        if (tag != "a" && tag != "iframe" && tag != "frame") continue;
        const auto list = attributes(markup, j);
        if (tag == "a") {
            const std::string target = lowered(attribute(list, "target"));
            const std::string href = attribute(list, "href");
            // Only the target is lowered for comparison; the address keeps its case, so a later
            // lookup in the set must use it exactly as written.
            if (!href.empty() && !target.empty() && target != "_self" && target != "_top" && target != "_parent")
                links.newWindow.insert(href);
        } else if (const std::string src = attribute(list, "src"); !src.empty()) {
            links.subframes.push_back(src);
        }
        // The loop adds one, so the scan resumes at j, where the attributes ended.
        i = j > i ? j - 1 : i;
    }
    return links;
}
