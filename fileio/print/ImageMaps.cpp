/*
 * Writes the layers that have an active web address as areas of a text map, in one of three
 * formats. save_map runs the job: it makes the output file, walks the layers and passes each to a
 * MapWriter, which gets plain integer geometry from area_of and formats it. The order is fixed,
 * header, items, default area, trailer, because in the HTML format the header opens elements that
 * the trailer closes. Names and addresses pass through a function suited to where they land, since
 * a blank, line break or quote in them could break the format.
 */
#include "fileio/print/ImageMaps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "document/layers/LayerURLs.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "fileio/native/OutputFiles.h"
#include "platform/core/MacMemory.h"

bool saveNCSAMap = false, saveCERNMap = false, saveClientSideMap = false;

namespace {

constexpr OSType kTextType = FOUR_CHAR_CODE("TEXT"), kTextCreator = FOUR_CHAR_CODE("ttxt");
constexpr long kExpectedSize = 1028;
constexpr short kWriteFailedAlert = 20;

enum class MapKind { ClientSide, CERN, NCSA };

struct Point2 {
    int x, y;
};

// What one item gives: its area's kind and numbers.
struct Area {
    enum Kind { None, Rectangle, Oval, Polygon } kind = None;
    short left = 0, top = 0, right = 0, bottom = 0;
    short cx = 0, cy = 0, rx = 0, ry = 0, r = 0;
    std::vector<Point2> points;
};

// When several map switches are set, rectangle wins over oval and oval over polygon. The box,
// centre and radii are filled in whatever the kind, the points only for a polygon.
Area area_of(cruiser* c) {
    Area a;
    const UInt32 f = c->flags;
    a.kind = (f & kCruiserMapRectangle) ? Area::Rectangle
             : (f & kCruiserMapOval)    ? Area::Oval
             : (f & kCruiserMapPolygon) ? Area::Polygon
                                        : Area::None;
    const Rect& b = c->bounds;
    a.left = b.left;
    a.top = b.top;
    a.right = b.right;
    a.bottom = b.bottom;
    // Whole-number halves: left 10 and right 25 give centre 17 and radius 7.
    a.cx = short((b.left + b.right) / 2);
    a.cy = short((b.top + b.bottom) / 2);
    a.rx = short((b.right - b.left) / 2);
    a.ry = short(std::abs((b.bottom - b.top) / 2));
    // A circle has one radius, and the smaller half keeps it inside the box: a box of 60 by 40
    // gives 20.
    a.r = std::min(a.rx, a.ry);
    if (a.kind == Area::Polygon) {
        // Only a shape has points; another item with the polygon switch gives no area.
        if (c->kind != kCruiserShape) {
            a.kind = Area::None;
            return a;
        }
        auto* s = static_cast<shape*>(c);
        const auto* records = s->points ? reinterpret_cast<const SInt32*>(*s->points) : nullptr;
        // Ten words a record; never more records than the block holds.
        const long held = s->points ? long(GetHandleSize(s->points) / 40) : 0;
        const long n = std::min<long>(s->count, held);
        for (long i = 0; records && i < n; ++i) {
            const SInt32* p = records + i * 10;
            // The coordinates are 16.16 fixed point. Adding 0x8000 before the shift rounds to the
            // nearest whole number: 0x0002C000 (2.75) becomes 3, where the shift alone would give
            // 2.
            a.points.push_back({int(short((p[1] + 0x8000) >> 16)), int(short((p[2] + 0x8000) >> 16))});
        }
    }
    return a;
}

// Server maps split on blanks and lines: a URL keeps no blank, a comment no line break.
std::string map_url(const std::string& url) {
    std::string out;
    // Read as unsigned, because where char is signed the bytes of 0x80 and up, as in UTF-8 text,
    // would be negative and fail the test for 0x20. Control characters are dropped, not replaced.
    for (unsigned char ch : url) {
        if (ch == ' ') out += "%20";
        else if (ch >= 0x20 && ch != 0x7F) out += char(ch);
    }
    return out;
}

std::string map_comment(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) out += ch < 0x20 || ch == 0x7F ? ' ' : char(ch);
    return out;
}

// A map's name and an image reference from the file name: no blanks in either.
std::string map_name(const std::string& name) {
    std::string out;
    for (unsigned char ch : name) out += ch <= 0x20 || ch == 0x7F ? '_' : char(ch);
    return out;
}

std::string file_reference(const std::string& name) {
    std::string out;
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char ch : name) {
        // The percent sign is escaped too, or a file name that really contains "%20" would be read
        // back as a blank. '#' and '?' would start a fragment or a query, so "a#1.gif" becomes
        // "a%231.gif".
        if (ch <= 0x20 || ch == 0x7F || ch == '%' || ch == '#' || ch == '?' || ch == '"') {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        } else {
            out += char(ch);
        }
    }
    return out;
}

std::string num(int v) { return std::to_string(v); }

// Formats one map onto a stream it only refers to, so the stream must outlive it. No write is
// checked here: a failed stream stays failed, and save_map tests it once at the end.
class MapWriter {
public:
    MapWriter(std::ostream& out, MapKind kind) : out_(out), kind_(kind) {}

    void line(const std::string& text) { out_ << text << '\r'; }

    void header(const std::string& name) {
        if (kind_ != MapKind::ClientSide) {
            line((kind_ == MapKind::CERN ? "# CERN image map of " : "# NCSA image map of ") +
                 map_comment(name));
            // A CERN map always has its default, bare when the document gives no address.
            if (kind_ == MapKind::CERN) line("default");
            line("");
            return;
        }
        const std::string text = html_escaped(name);
        line("<!DOCTYPE html>");
        line("<html>");
        line("<head>");
        line("<meta charset=\"utf-8\">");
        line("<title>" + text + "</title>");
        line("</head>");
        line("<body>");
        line("<img src=\"" + html_escaped(file_reference(name)) + "\" usemap=\"#" +
             html_escaped(map_name(name)) + "\" alt=\"" + text + "\">");
        // The name must equal the usemap reference above, without its '#', or the picture is not
        // tied to its areas; both come from map_name.
        line("<map name=\"" + html_escaped(map_name(name)) + "\">");
    }

    void item(cruiser* c) {
        const Area a = area_of(c);
        const std::string url(cruiser_url(c).StrGet()), name(c->name.StrGet());
        // Written before the area's kind is looked at, so a layer of kind None leaves just this
        // comment in a server map and nothing in an HTML one.
        if (kind_ != MapKind::ClientSide) line("# " + map_comment(name));
        switch (kind_) {
            case MapKind::ClientSide: client_side(a, url, name); break;
            case MapKind::CERN: cern(a, map_url(url)); break;
            case MapKind::NCSA: ncsa(a, map_url(url)); break;
        }
    }

    void default_area(const std::string& url, const std::string& name) {
        if (kind_ == MapKind::ClientSide)
            line("<area shape=\"default\" href=\"" + html_escaped(url) + "\" alt=\"" + html_escaped(name) + "\">");
        else
            line("default " + map_url(url));
    }

    void trailer(int all, int with_urls) {
        const std::string counts = num(all) + " total floaters, " + num(with_urls) + " have URLs";
        switch (kind_) {
            case MapKind::ClientSide:
                line("</map>");
                line("");
                line("<!-- " + counts + " -->");
                line("");
                line("</body>");
                line("</html>");
                break;
            case MapKind::CERN:
                line("# " + counts);
                line("");
                break;
            case MapKind::NCSA:
                line("");
                line("# " + counts);
                line("");
                break;
        }
    }

private:
    void client_side(const Area& a, const std::string& url, const std::string& name) {
        const std::string href = "href=\"" + html_escaped(url) + "\"";
        const std::string alt = " alt=\"" + html_escaped(name) + "\">";
        // Built ahead of the switch because an oval that is not round enough uses it as well.
        const std::string rect = "<area shape=\"rect\" " + href + " coords=\"" + num(a.left) + "," +
                                 num(a.top) + "," + num(a.right) + "," + num(a.bottom) + "\"" + alt;
        switch (a.kind) {
            case Area::Rectangle: line(rect); break;
            case Area::Oval: {
                // Nearly round: a circle of the smaller radius; a flat or degenerate oval: its box.
                const bool round = a.ry != 0 && std::fabs(1.0f - float(a.rx) / float(a.ry)) < 0.2f;
                // Half sizes 50 and 45 have a ratio of 1.11, within 0.2 of 1, and give a circle of
                // radius 45; 60 and 45 have 1.33 and give the box. The test for a zero ry comes
                // first, so the division is never by 0.
                line(round ? "<area shape=\"circle\" " + href + " coords=\"" + num(a.cx) + "," + num(a.cy) +
                                 "," + num(a.r) + "\"" + alt
                           : rect);
                break;
            }
            case Area::Polygon: {
                std::string coords;
                for (const Point2& p : a.points) coords += (coords.empty() ? "" : ",") + num(p.x) + "," + num(p.y);
                line("<area shape=\"poly\" " + href + " coords=\"" + coords + "\"" + alt);
                line("");
                break;
            }
            case Area::None: break;
        }
    }

    void cern(const Area& a, const std::string& url) {
        switch (a.kind) {
            case Area::Rectangle:
                line("rectangle (" + num(a.left) + "," + num(a.top) + ") (" + num(a.right) + "," +
                     num(a.bottom) + ") " + url);
                break;
            // Unlike the HTML map, a server map makes a circle of every oval, however flat.
            case Area::Oval: line("circle (" + num(a.cx) + "," + num(a.cy) + ") " + num(a.r) + " " + url); break;
            case Area::Polygon: {
                std::string text = "polygon ";
                for (const Point2& p : a.points) text += "(" + num(p.x) + "," + num(p.y) + ") ";
                line(text + url);
                break;
            }
            case Area::None: break;
        }
    }

    void ncsa(const Area& a, const std::string& url) {
        switch (a.kind) {
            case Area::Rectangle:
                line("rect " + url + " " + num(a.left) + "," + num(a.top) + " " + num(a.right) + "," +
                     num(a.bottom));
                break;
            case Area::Oval:
                // An NCSA circle is its centre and a point on its edge, not a radius: centre 40,30
                // with radius 10 gives "40,30 50,30".
                line("circle " + url + " " + num(a.cx) + "," + num(a.cy) + " " + num(a.cx + a.r) + "," + num(a.cy));
                break;
            case Area::Polygon: {
                std::string text = "poly " + url + " ";
                for (const Point2& p : a.points) text += num(p.x) + "," + num(p.y) + " ";
                line(text);
                break;
            }
            case Area::None: break;
        }
    }

    std::ostream& out_;
    MapKind kind_;
};

void stop(short alert) {
    if (document_services().stop_message_alert) document_services().stop_message_alert(alert);
}

short save_map(canvas* doc, MapKind kind, const char* suffix) {
    if (!doc) return -1;
    const TKVStringUTF8 name = doc->getFileName();
    // hsave_open is handed the document and not a name, so the document carries the map's name
    // during the call. The old name is put back before the result is tested, so a failure cannot
    // leave the suffix on the document.
    doc->setFileName(name + TKVStringUTF8(suffix));
    std::unique_ptr<OutputFileStream> out(hsave_open(doc, kExpectedSize, kTextType, kTextCreator));
    doc->setFileName(name);
    // hsave_open has said why the file could not be made.
    if (!out) return -1;
    MapWriter w(*out, kind);
    w.header(std::string(name.StrGet()));
    int all = 0, with_urls = 0;
    // The HTML map lists the top layer first, the server maps the bottom one.
    const bool forward = kind != MapKind::ClientSide;
    CruiserIterator it(&doc->children, true, forward);
    while (cruiser* c = forward ? it.next_item() : it.prev_item()) {
        // Counts the layers the iterator yields, with or without an address; with_urls counts
        // those that pass the test below, even when their area's kind is None.
        ++all;
        // An address that is present but switched off is left out.
        if (cruiser_url(c).Length() == 0 || !(c->flags & kCruiserURLActive)) continue;
        ++with_urls;
        w.item(c);
    }
    // Must come before the trailer, which closes the HTML map element. The document needs both its
    // rectangle switch and an address to give a default area.
    if ((doc->flags & kCruiserMapRectangle) && cruiser_url(doc).Length() > 0)
        w.default_area(std::string(cruiser_url(doc).StrGet()), std::string(name.StrGet()));
    w.trailer(all, with_urls);
    out->flush();
    // A map not written whole is not left behind: the stream removes what it wrote.
    if (!*out || !out->commit()) {
        // Destroyed before the alert, so the partial file is already gone while the alert is up.
        out.reset();
        stop(kWriteFailedAlert);
        return 1;
    }
    return 0;
}

}  // namespace

// The suffix follows the whole file name, extension included: "photo.gif" gives
// "photo.gif.CS.htm".
short save_client_side_map_data(canvas* doc) { return save_map(doc, MapKind::ClientSide, ".CS.htm"); }
short save_CERN_map_data(canvas* doc) { return save_map(doc, MapKind::CERN, ".CERN.map"); }
short save_NCSA_map_data(canvas* doc) { return save_map(doc, MapKind::NCSA, ".NCSA.map"); }
