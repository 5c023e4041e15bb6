#include "bundles/webwindow/PageText.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr const char* kCheckLink = "lumivar-page-check:";

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of an attribute inside one tag's text; empty when absent.
std::string attribute(const std::string& tag, const std::string& name) {
    const std::string low = lower(tag);
    size_t at = 0;
    while ((at = low.find(name, at)) != std::string::npos) {
        const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
        size_t p = at + name.size();
        while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
        if (starts && p < low.size() && low[p] == '=') {
            ++p;
            while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
            if (p >= tag.size()) return std::string();
            const char quote = tag[p];
            if (quote == '"' || quote == '\'') {
                const size_t end = tag.find(quote, p + 1);
                return end == std::string::npos ? std::string() : tag.substr(p + 1, end - p - 1);
            }
            size_t end = p;
            while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
            return tag.substr(p, end - p);
        }
        at += name.size();
    }
    return std::string();
}

std::string tag_name(const std::string& tag) {
    size_t p = 1;
    while (p < tag.size() && std::isalnum(static_cast<unsigned char>(tag[p]))) ++p;
    return lower(tag.substr(1, p - 1));
}

}  // namespace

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

std::string PageHTML(const PageState& page) {
    const std::string& in = page.source;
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
        if (name == "script") {
            const size_t end = lower(in).find("</script", p);
            if (end == std::string::npos) break;
            const size_t close = in.find('>', end);
            p = close == std::string::npos ? in.size() : close + 1;
            continue;
        }
        if (name == "iframe" || name == "frame") {
            // The frame's own page in its place, its scripts dropped and its frames not drawn.
            auto frame = page.frames.find(attribute(tag, "src"));
            if (name == "iframe") {
                const size_t end = lower(in).find("</iframe", p);
                const size_t close = end == std::string::npos ? std::string::npos : in.find('>', end);
                if (close != std::string::npos) p = close + 1;
            }
            if (frame == page.frames.end()) continue;
            PageState inner;
            const std::string low = lower(frame->second);
            const size_t body = low.find("<body");
            const size_t open = body == std::string::npos ? std::string::npos : frame->second.find('>', body);
            const size_t from = open == std::string::npos ? 0 : open + 1;
            const size_t until = low.find("</body", from);
            inner.source = frame->second.substr(from, until == std::string::npos ? std::string::npos : until - from);
            out += "<div class=\"frame\">" + PageHTML(inner) + "</div>";
            continue;
        }
        const std::string id = attribute(tag, "id");
        if (name == "select") {
            const size_t end = lower(in).find("</select", p);
            const size_t close = end == std::string::npos ? std::string::npos : in.find('>', end);
            p = close == std::string::npos ? in.size() : close + 1;
            const std::string href = attribute(tag, "href");
            auto it = page.options.find(id);
            if (it == page.options.end()) continue;
            out += "<div class=\"list\">";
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
            const bool on = it != page.checks.end() ? it->second : !attribute(tag, "checked").empty();
            out += "<a href=\"" + std::string(kCheckLink) + EscapeMarkup(id) + "\">" + (on ? "[x]" : "[ ]") + "</a>";
            continue;
        }
        out += tag;
        auto text = id.empty() ? page.texts.end() : page.texts.find(id);
        if (text != page.texts.end() && !name.empty() && tag[tag.size() - 2] != '/') {
            const size_t end = lower(in).find("</" + name, p);
            if (end == std::string::npos) continue;
            out += EscapeMarkup(text->second);
            p = end;
        }
    }
    return out;
}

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
    if (p != script.size()) return false;
    page.texts[name] = value;
    return true;
}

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
            if (page.checks.find(id) == page.checks.end()) page.checks[id] = !attribute(tag, "checked").empty();
            break;
        }
    }
    bool& on = page.checks[id];
    on = !on;
    return href.empty() ? std::string() : href + (on ? "true" : "false");
}
