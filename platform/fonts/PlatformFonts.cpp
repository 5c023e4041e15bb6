/*
 * Lists the installed scalable fonts through fontconfig into one sorted catalog, and reads single
 * faces through FreeType. Look-ups by family go through Built(), which fills the catalog on first
 * use, either from the listing a background thread prepared or by listing on the spot. A face
 * found there gives the path and index that PlatformFont::Open() needs. PlatformFont then supplies
 * metrics, kerning, outlines, bitmaps and raw tables from its own FreeType face.
 */
#include "platform/fonts/PlatformFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Family numbers start above the toolbox's aliases 0 (system font) and 1 (application font).
constexpr short kFirstFamilyNumber = 1024;

// Faces are sorted by family and families follow the same order, so a family's number comes
// straight from its index.
struct Catalog {
    // Set even when no font was found, so an empty result is kept and not listed again at each
    // look-up.
    bool built = false;
    std::vector<PlatformFontFace> faces;
    std::vector<std::string> families;  // index + kFirstFamilyNumber is the number
    short systemFont = 0;
};

// Filled and reset without a lock: the first look-up and a reset must not run beside other
// look-ups.
Catalog& TheCatalog() {
    static Catalog c;
    return c;
}

std::string PatternString(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s) return std::string();
    // The text belongs to the pattern, so it is copied before the pattern is destroyed.
    return reinterpret_cast<const char*>(s);
}

int PatternInt(FcPattern* p, const char* object, int fallback) {
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Distance from an upright face of weight 400 and width 100; lower is plainer. Regular scores 0, a
// width of 75 scores 250, bold at 700 scores 300 and a regular italic 1000, so upright bold sorts
// ahead of italic.
int Plainness(const PlatformFontFace& f) {
    return std::abs(f.weight - 400) + (f.italic ? 1000 : 0) + 10 * std::abs(f.width - 100);
}

PlatformOutlineKind OutlineOf(const std::string& format) {
    if (format == "TrueType") return kOutlineQuadratic;
    if (format == "CFF" || format == "Type 1" || format == "CID Type 1") return kOutlineCubic;
    return kOutlineOther;
}

// Asks fontconfig which family it would use for "sans-serif". Both substitutions must come before
// the match, as they apply the user's configuration and fill in missing properties. Empty when
// nothing matches.
std::string DefaultFamily() {
    std::string family;
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!want) return family;
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, want, &result)) {
        family = PatternString(match, FC_FAMILY);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(want);
    return family;
}

// The configuration's loading started meanwhile, waited for before this process's first use of
// fontconfig from here; fontconfig itself is safe to call from several threads, so another
// library's look-up while it loads only loads it once more. Once loaded, the same thread lists
// the faces into a catalog of its own (pure computation over fontconfig's answers), which the
// first look-up takes in place of listing them itself.
struct ConfigurationLoad {
    std::once_flag started;
    std::thread loader;
    std::mutex waiting;
    Catalog listed;
    // Ready once the configuration is loaded, before the listing; none when no loader runs.
    // A lock of its own: await() holds `waiting` while it joins the loader.
    std::mutex configuring;
    std::promise<void> configured;
    std::shared_future<void> loaded;
    void await() {
        std::lock_guard<std::mutex> g(waiting);
        // Only the first caller joins; later ones find the thread no longer joinable. With no
        // loader started this returns at once.
        if (loader.joinable()) loader.join();
    }
    // The catalog the loader listed, once; an empty one after.
    Catalog take() {
        // await() has let go of the lock by the time it returns; holding it across the call would
        // lock the same mutex twice.
        await();
        std::lock_guard<std::mutex> g(waiting);
        return std::exchange(listed, Catalog());
    }
    // Destroying a std::thread that is still joinable ends the program, so the loader is joined
    // first at exit.
    ~ConfigurationLoad() { await(); }
};

ConfigurationLoad& TheConfigurationLoad() {
    static ConfigurationLoad load;
    return load;
}

// Compares without regard to case. Zero can mean "none" because real numbers start at 1024.
short NumberIn(const Catalog& c, const std::string& family) {
    for (size_t i = 0; i < c.families.size(); ++i)
        if (strcasecmp(c.families[i].c_str(), family.c_str()) == 0)
            return short(kFirstFamilyNumber + i);
    return 0;
}

// Collects the faces, sorts them, then numbers the families; the numbering relies on the sort
// having put each family's faces together.
void List(Catalog& c) {
    c.built = true;
    if (!FcInit()) return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_FULLNAME,
                                       FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                       FC_FONTFORMAT, FC_OUTLINE, FC_VARIABLE, nullptr);
    FcFontSet* set = (all && os) ? FcFontList(nullptr, all, os) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcBool outline = FcFalse, variable = FcFalse;
        if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
        // A variable font is listed once more for each named instance; take the instances.
        if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
        PlatformFontFace f;
        f.path = PatternString(p, FC_FILE);
        f.faceIndex = PatternInt(p, FC_INDEX, 0);
        f.family = PatternString(p, FC_FAMILY);
        f.style = PatternString(p, FC_STYLE);
        f.fullName = PatternString(p, FC_FULLNAME);
        f.postscriptName = PatternString(p, FC_POSTSCRIPT_NAME);
        if (f.path.empty() || f.family.empty()) continue;
        double weight = 0;
        if (FcPatternGetDouble(p, FC_WEIGHT, 0, &weight) != FcResultMatch)
            weight = PatternInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
        // Converts from fontconfig's weight scale to OpenType's, where regular 80 becomes 400 and
        // bold 200 becomes 700. The clamp keeps results outside the scale within 1 to 1000.
        f.weight = std::clamp(int(std::lround(FcWeightToOpenTypeDouble(weight))), 1, 1000);
        // Oblique faces count as italic too.
        f.italic = PatternInt(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        f.width = PatternInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
        f.outline = OutlineOf(PatternString(p, FC_FONTFORMAT));
        c.faces.push_back(std::move(f));
    }
    if (set) FcFontSetDestroy(set);
    if (os) FcObjectSetDestroy(os);
    if (all) FcPatternDestroy(all);

    // The path is the last tie-break, so faces alike in family, plainness and style do not depend
    // on the order fontconfig gave them.
    std::stable_sort(c.faces.begin(), c.faces.end(),
                     [](const PlatformFontFace& a, const PlatformFontFace& b) {
                         if (strcasecmp(a.family.c_str(), b.family.c_str()) != 0)
                             return LessIgnoringCase(a.family, b.family);
                         // The plain face leads its family.
                         int pa = Plainness(a), pb = Plainness(b);
                         if (pa != pb) return pa < pb;
                         if (a.style != b.style) return LessIgnoringCase(a.style, b.style);
                         return a.path < b.path;
                     });
    for (PlatformFontFace& f : c.faces) {
        // Comparing with the last family alone is enough after the sort. Spellings that differ
        // only in case share a number, and the first face's spelling is kept; the third family
        // gets 1026.
        if (c.families.empty() || strcasecmp(c.families.back().c_str(), f.family.c_str()) != 0)
            c.families.push_back(f.family);
        f.familyNumber = short(kFirstFamilyNumber + c.families.size() - 1);
    }
    // From this catalog's own families: the loader's thread lists one of its own.
    c.systemFont = NumberIn(c, DefaultFamily());
    // The matched family may be missing from the list, for instance when its font is not scalable;
    // the first family then stands in.
    if (c.systemFont == 0 && !c.families.empty()) c.systemFont = kFirstFamilyNumber;
}

// take() hands over the loader's listing once. Later it gives an empty catalog with built false,
// so a look-up after a reset lists the fonts anew.
void Build(Catalog& c) {
    c = TheConfigurationLoad().take();
    if (!c.built) List(c);
}

const Catalog& Built() {
    Catalog& c = TheCatalog();
    if (!c.built) Build(c);
    return c;
}

}  // namespace

const std::vector<PlatformFontFace>& PlatformFontFaces() { return Built().faces; }

// References and face pointers handed out earlier point into the old catalog and must not be used
// after this.
void PlatformFontsReset() { TheCatalog() = Catalog(); }

void PlatformLoadFontConfigurationMeanwhile() {
    ConfigurationLoad& load = TheConfigurationLoad();
    std::call_once(load.started, [&load] {
        try {
            // Held until the future is stored, so a thread in PlatformAwaitFontConfiguration()
            // cannot see a half-finished start.
            std::lock_guard<std::mutex> g(load.configuring);
            std::shared_future<void> loaded = load.configured.get_future().share();
            load.loader = std::thread([&load] {
                const bool ok = FcInit();
                // Set whether or not loading succeeded, so waiters are released either way. After
                // a failure listed stays unbuilt and the first look-up tries for itself.
                load.configured.set_value();
                if (ok) List(load.listed);
            });
            // Stored only once the thread exists. Had its creation thrown, a stored future would
            // leave waiters waiting for a promise nobody fulfils.
            load.loaded = std::move(loaded);
        } catch (const std::system_error&) {
            // No thread to spare: the first look-up loads it, as without this.
        }
    });
}

// Waits for the configuration but not for the listing, and returns at once when no loader was
// started.
void PlatformAwaitFontConfiguration() {
    ConfigurationLoad& load = TheConfigurationLoad();
    std::shared_future<void> loaded;
    {
        std::lock_guard<std::mutex> g(load.configuring);
        loaded = load.loaded;
    }
    // Waits on its own copy of the future, after the lock is released.
    if (loaded.valid()) loaded.wait();
}

short GetSysFont() { return Built().systemFont; }
short GetAppFont() { return Built().systemFont; }

short PlatformFamilyNumber(const std::string& family) { return NumberIn(Built(), family); }

// With no fonts at all the system font is 0, the index becomes -1024 and the result is an empty
// string.
std::string PlatformFamilyName(short number) {
    const Catalog& c = Built();
    if (number == 0 || number == 1) number = c.systemFont;
    long i = long(number) - kFirstFamilyNumber;
    if (i < 0 || i >= long(c.families.size())) return std::string();
    return c.families[size_t(i)];
}

// Bit 0 of the style asks for bold and bit 1 for italic. Each test outweighs all later ones
// together: bold 8, italic 4, normal width 2, exact weight 1. For plain bold, a 700 upright scores
// 15, a 600 upright 14, a 700 italic 11 and a 400 upright 6. Null only when the family has no
// face.
const PlatformFontFace* PlatformFaceForStyle(short familyNumber, short qdStyle) {
    const Catalog& c = Built();
    if (familyNumber == 0 || familyNumber == 1) familyNumber = c.systemFont;
    bool bold = qdStyle & 1, italic = qdStyle & 2;
    const PlatformFontFace* best = nullptr;
    int bestScore = -1;
    for (const PlatformFontFace& f : c.faces) {
        if (f.familyNumber != familyNumber) continue;
        int score = 0;
        if ((f.weight >= 600) == bold) score += 8;
        if (f.italic == italic) score += 4;
        if (f.width == 100) score += 2;
        if (f.weight == (bold ? 700 : 400)) score += 1;
        // Strictly greater, so on a tie the earlier face stays, which is the plainer one in
        // catalog order.
        if (score > bestScore) best = &f, bestScore = score;
    }
    return best;
}

// ---- reading one face

namespace {

// Initialised once for the process; after a failure it stays null and each Open() returns null.
FT_Library Library() {
    static FT_Library lib = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    });
    return lib;
}

// Carries the sink and the scale through FreeType's outline callbacks. Y is negated because font
// coordinates grow upwards while the sink's grow downwards.
struct Decomposer {
    const PlatformOutlineSink* sink;
    void* data;
    double scale;
    bool open = false;
    long result = 0;

    float X(const FT_Vector* v) const { return float(v->x * scale); }
    float Y(const FT_Vector* v) const { return float(-v->y * scale); }
    // FreeType stops at a nonzero callback result. The sink's own value is kept here, so Outline()
    // can return it unchanged.
    int Keep(long r) {
        result = r;
        return r == 0 ? 0 : 1;
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    // FreeType reports where a contour starts but not where it ends, so each new start closes the
    // one before; Outline() closes the last.
    if (d->open && d->Keep(d->sink->close(d->data))) return 1;
    d->open = true;
    return d->Keep(d->sink->moveTo(d->X(to), d->Y(to), d->data));
}
int LineTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    return d->Keep(d->sink->lineTo(d->X(to), d->Y(to), d->data));
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    return d->Keep(d->sink->quadTo(d->X(c), d->Y(c), d->X(to), d->Y(to), d->data));
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    return d->Keep(
        d->sink->cubicTo(d->X(c1), d->Y(c1), d->X(c2), d->Y(c2), d->X(to), d->Y(to), d->data));
}

}  // namespace

struct PlatformFont::Impl {
    FT_Face face = nullptr;
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

PlatformFont::PlatformFont(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
PlatformFont::~PlatformFont() = default;

std::unique_ptr<PlatformFont> PlatformFont::Open(const std::string& path, int faceIndex) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    auto impl = std::make_unique<Impl>();
    if (FT_New_Face(lib, path.c_str(), faceIndex, &impl->face) != 0) {
        // Makes sure the destructor of Impl does not release a face that was never opened.
        impl->face = nullptr;
        return nullptr;
    }
    // Bitmap-only fonts have no outlines to scale, and a zero em would be a divisor in the methods
    // below. Returning here also closes the face.
    if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0) return nullptr;
    return std::unique_ptr<PlatformFont>(new PlatformFont(std::move(impl)));
}

int PlatformFont::UnitsPerEm() const { return mImpl->face->units_per_EM; }

UInt32 PlatformFont::GlyphIndex(UInt32 character) const {
    return FT_Get_Char_Index(mImpl->face, character);
}

// Scales font units to whole pixels, each value rounded by itself. With an em of 2048 at size 12,
// an ascender of 1900 gives 11, a descender of -500 gives 3, and a height of 2500 leaves a gap of
// 100 units, which gives 1.
PlatformFontInfo PlatformFont::Metrics(float size) const {
    FT_Face f = mImpl->face;
    double k = double(size) / f->units_per_EM;
    auto px = [k](double units) { return short(std::lround(units * k)); };
    PlatformFontInfo info;
    info.ascent = px(f->ascender);
    info.descent = px(-double(f->descender));
    info.widMax = px(f->max_advance_width);
    // FreeType's descender is normally negative, so adding it takes the depth off the height. A
    // height smaller than ascent plus descent gives no leading.
    info.leading = px(std::max(0.0, double(f->height) - f->ascender + f->descender));
    return info;
}

// The result is a fraction of the em, to be multiplied by the size: -100 units in an em of 1000
// gives -0.1. Zero also when either character has no glyph.
float PlatformFont::Kerning(UInt32 first, UInt32 second) const {
    FT_Face f = mImpl->face;
    if (!FT_HAS_KERNING(f)) return 0;
    FT_UInt a = FT_Get_Char_Index(f, first), b = FT_Get_Char_Index(f, second);
    if (a == 0 || b == 0) return 0;
    FT_Vector k;
    if (FT_Get_Kerning(f, a, b, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return float(double(k.x) / f->units_per_EM);
}

// Returns -1 when the font lacks the character and -2 when no outline can be loaded, leaving
// metrics untouched in both cases. Otherwise metrics are filled before the first sink call, and a
// nonzero result from the sink ends the walk and is returned.
long PlatformFont::Outline(UInt32 character, float size, const PlatformOutlineSink& sink,
                           void* data, PlatformGlyphMetrics& metrics) const {
    FT_Face f = mImpl->face;
    FT_UInt glyph = FT_Get_Char_Index(f, character);
    if (glyph == 0) return -1;
    // Loads in unscaled font units, so a size that Render() set on the same face has no effect
    // here.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return -2;
    Decomposer d{&sink, data, double(size) / f->units_per_EM};
    metrics.sideBearing = float(f->glyph->metrics.horiBearingX * d.scale);
    metrics.advanceX = float(f->glyph->metrics.horiAdvance * d.scale);
    metrics.advanceY = 0;
    static const FT_Outline_Funcs kFuncs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    FT_Outline_Decompose(&f->glyph->outline, &kFuncs, &d);
    if (d.result != 0) return d.result;
    // The last contour has no following start to close it. A glyph without contours, such as a
    // space, never opened one.
    if (d.open) return sink.close(data);
    return 0;
}

bool PlatformFont::Render(UInt32 character, float size, PlatformGlyphBitmap& out) const {
    FT_Face f = mImpl->face;
    // Cleared first, so an early failure leaves no pixels from a previous glyph.
    out = PlatformGlyphBitmap();
    FT_UInt glyph = FT_Get_Char_Index(f, character);
    if (glyph == 0 || size <= 0) return false;
    // The size is given in 1/64 point, so 12.5 becomes 800. At 72 dots per inch a point equals a
    // pixel.
    if (FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) != 0) return false;
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = f->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out.width = int(bm.width);
    out.rows = int(bm.rows);
    out.left = f->glyph->bitmap_left;
    out.top = f->glyph->bitmap_top;
    // The linear advance is a 16.16 fixed-point number and keeps its fraction, unlike a
    // whole-pixel advance.
    out.advance = float(f->glyph->linearHoriAdvance) / 65536.0f;
    out.coverage.resize(size_t(out.width) * size_t(out.rows));
    for (int y = 0; y < out.rows; ++y) {
        // FreeType's rows may be padded, so each start is found through pitch, while coverage is
        // packed at exactly width bytes a row.
        const unsigned char* row = bm.buffer + SInt64(y) * bm.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + SInt64(y) * out.width);
    }
    return true;
}

// Uses the same unscaled advance as Outline(), so both report the same width. A missing glyph or a
// size of zero or less gives 0.
float PlatformFont::Advance(UInt32 character, float size) const {
    FT_Face f = mImpl->face;
    FT_UInt glyph = FT_Get_Char_Index(f, character);
    if (glyph == 0 || size <= 0) return 0;
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return 0;
    return float(double(f->glyph->metrics.horiAdvance) * size / f->units_per_EM);
}

bool PlatformFont::Table(UInt32 tag, std::vector<UInt8>& bytes) const {
    FT_ULong length = 0;
    bytes.clear();
    // With no buffer and a length of zero FreeType only reports the table's size; the second call
    // fetches the bytes.
    if (FT_Load_Sfnt_Table(mImpl->face, tag, 0, nullptr, &length) != 0) return false;
    bytes.resize(length);
    // A table that exists but is empty needs no second call and counts as found.
    if (length && FT_Load_Sfnt_Table(mImpl->face, tag, 0, bytes.data(), &length) != 0) {
        bytes.clear();
        return false;
    }
    return true;
}
