/*
 * Turns library, category and variant names into paths, and answers simple questions about the
 * folders found there. Paths grow in steps, from base to brushes folder, library, category and
 * file, and each name passes through Component on the way so that it stays a single path
 * component. Domain 0 is the application's tree and any other value the user's, 3. The compute
 * functions do not check that anything exists. Those without a library argument use
 * brush_library_name, so it must be set before they are called.
 */
#include "brushes/library/BrushPaths.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "brushes/library/BrushContent.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/KVString.h"

namespace fs = std::filesystem;

Str255 brush_library_name = {0};

// Whether a name can stand as one path component. Null, empty, "." and ".." are refused, as is any
// name holding "/" or a zero byte, which would split the path or cut it short.
bool brush_name_is_safe(ConstStr255Param name) {
    if (!name || name[0] == 0) return false;
    const int n = name[0];
    if (n == 1 && name[1] == '.') return false;
    if (n == 2 && name[1] == '.' && name[2] == '.') return false;
    // The counter is wider than the length byte: a 255-byte name must end the loop.
    for (int i = 1; i <= n; ++i)
        if (name[i] == '/' || name[i] == 0) return false;
    return true;
}

// Works in place and keeps the length: "Wet/Dry" becomes "Wet-Dry". Two names can become the same
// this way.
void replace_brush_name_separators(StringPtr name) {
    if (!name) return;
    for (int i = 1; i <= name[0]; ++i)
        if (name[i] == '/' || name[i] == 0) name[i] = '-';
}

// Goes through a copy so that a null name gives an empty title.
void prepare_brush_title(ConstStr255Param name, TKVString255& out) {
    Str255 copy = {0};
    if (name) std::memcpy(copy, name, size_t(name[0]) + 1);
    out.FromPPtr(copy);
}

// Swaps the last extension for " Brushes": "Oils.v2.lib" gives "Oils.v2 Brushes". A name without a
// dot is kept as it is, with no suffix. The output needs room for 64 bytes.
void convert_library_file_name_to_directory_name(ConstStr255Param name, StringPtr out) {
    // Room for the longest case: 254 bytes before the dot, 8 for " Brushes" and the closing zero.
    char text[300];
    const UInt8 n = name ? name[0] : 0;
    std::memcpy(text, name + 1, n);
    text[n] = 0;
    for (int i = int(n) - 1; i >= 0; --i)
        if (text[i] == '.') {
            text[i] = 0;
            std::strcat(text, " Brushes");
            break;
        }
    size_t length = std::strlen(text);
    // The cut comes after the suffix is added and can take part of it: 60 bytes before the dot
    // leave just " Br".
    if (length > 63) length = 63;
    out[0] = UInt8(length);
    std::memcpy(out + 1, text, length);
}

namespace {

// One path component, made safe (see the header).
std::string Component(ConstStr255Param name) {
    Str255 copy = {0};
    if (name) std::memcpy(copy, name, size_t(name[0]) + 1);
    replace_brush_name_separators(copy);
    // With the separators replaced, an empty name, "." and ".." are what can still fail here. They
    // become "-", so a path cannot climb out of its folder or lose a level.
    if (!brush_name_is_safe(copy)) return "-";
    return std::string(TKVStringUTF8(ConstStringPtr(copy)));
}

// Folds every domain other than 0 into 3, so callers need not pass exactly 3 for the user's tree.
std::string Base(short domain) {
    const BrushContentServices& s = brush_content_services();
    return s.base_folder ? s.base_folder(domain == 0 ? 0 : 3) : std::string();
}

std::string Brushes(short domain) {
    const BrushContentServices& s = brush_content_services();
    std::string folder = s.brushes_folder_name ? s.brushes_folder_name() : std::string("brushes");
    return Base(domain) + "/" + folder + "/";
}

// Folder paths end in "/", and the steps that follow append names directly to them.
std::string Library(ConstStr255Param library, short domain) {
    return Brushes(domain) + Component(library) + "/";
}

std::string Category(ConstStr255Param library, ConstStr255Param category, short domain) {
    return Library(library, domain) + Component(category) + "/";
}

// A variant's files share one name and differ by prefix and suffix. Library "Main", category
// "Oils", variant "Flat" with "c_" and ".xml" end in "Main/Oils/c_Flat.xml".
std::string VariantFile(ConstStr255Param library, ConstStr255Param category,
                        ConstStr255Param variant, short domain, const char* prefix,
                        const char* suffix) {
    return Category(library, category, domain) + prefix + Component(variant) + suffix;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

void compute_base_path(TKVStringUTF8& path, short domain) { path = Base(domain); }
void compute_brushes_path(TKVStringUTF8& path, short domain) { path = Brushes(domain); }

void compute_library_path(ConstStr255Param library, TKVStringUTF8& path, short domain) {
    path = Library(library, domain);
}

void compute_library_category_path(ConstStr255Param library, ConstStr255Param category,
                                   TKVStringUTF8& path, short domain) {
    path = Category(library, category, domain);
}

void compute_library_base_variant_path(ConstStr255Param library, ConstStr255Param category,
                                       ConstStr255Param variant, TKVStringUTF8& path,
                                       short domain) {
    path = VariantFile(library, category, variant, domain, "", ".xml");
}

// The cached form lies in the user's tree whatever domain the variant came from. Its "c_" prefix
// keeps it apart from the user's own "Flat.xml" in the same folder.
void compute_library_cached_variant_path(ConstStr255Param library, ConstStr255Param category,
                                         ConstStr255Param variant, TKVStringUTF8& path) {
    path = VariantFile(library, category, variant, 3, "c_", ".xml");
}

void compute_library_pen_picture_path(ConstStr255Param library, ConstStr255Param category,
                                      ConstStr255Param variant, TKVStringUTF8& path, short domain) {
    path = VariantFile(library, category, variant, domain, "", ".jpg");
}

void compute_library_variant_nib_path(ConstStr255Param library, ConstStr255Param category,
                                      ConstStr255Param variant, TKVStringUTF8& path, short domain) {
    path = VariantFile(library, category, variant, domain, "", ".nib");
}

void compute_library_variant_stroke_path(ConstStr255Param library, ConstStr255Param category,
                                         ConstStr255Param variant, TKVStringUTF8& path,
                                         short domain) {
    path = VariantFile(library, category, variant, domain, "", ".stk");
}

// The icon lies beside the category's folder, not in it: "Main/Oils.jpg". The domain is ignored
// and the user's tree used.
void compute_library_category_icon_path(ConstStr255Param library, ConstStr255Param category,
                                        TKVStringUTF8& path, short) {
    path = Library(library, 3) + Component(category) + ".jpg";
}

// Lies among the variants in the user's category folder, which is why is_variant_file_name has to
// leave this name out.
void compute_library_category_data_path(ConstStr255Param library, ConstStr255Param category,
                                        TKVStringUTF8& path) {
    path = Category(library, category, 3) + "CategoryData.xml";
}

void compute_base_variant_path(ConstStr255Param category, ConstStr255Param variant,
                               TKVStringUTF8& path, short domain) {
    compute_library_base_variant_path(brush_library_name, category, variant, path, domain);
}

void compute_cached_variant_path(ConstStr255Param category, ConstStr255Param variant,
                                 TKVStringUTF8& path) {
    compute_library_cached_variant_path(brush_library_name, category, variant, path);
}

void compute_pen_picture_path(ConstStr255Param category, ConstStr255Param variant,
                              TKVStringUTF8& path, short domain) {
    compute_library_pen_picture_path(brush_library_name, category, variant, path, domain);
}

// The domain is ignored: this gives the user's folder even for 0. compute_library_category_path is
// the one that heeds it.
void compute_category_path(ConstStr255Param category, TKVStringUTF8& path, short) {
    compute_library_category_path(brush_library_name, category, path, 3);
}

void compute_category_icon_path(ConstStr255Param category, TKVStringUTF8& path, short domain) {
    compute_library_category_icon_path(brush_library_name, category, path, domain);
}

void compute_category_data_path(ConstStr255Param category, TKVStringUTF8& path) {
    compute_library_category_data_path(brush_library_name, category, path);
}

// Accepts "Flat.xml" but not "c_Flat.xml" or "CategoryData.xml". The match is case-sensitive, so
// "Flat.XML" is not a variant.
bool is_variant_file_name(const std::string& name) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) return false;
    if (name.compare(0, 2, "c_") == 0) return false;
    return name != "CategoryData.xml";
}

// A path that cannot be examined counts as missing; no error is reported.
bool file_exists(const TKVStringUTF8& path) {
    std::error_code ec;
    return fs::exists(std::string(path), ec);
}

// The user's file hides the application's one of the same name. 0 is also the answer when neither
// exists, so it does not prove that the application has the variant. The last argument is not
// used.
short GetBrushDomain(ConstStr255Param library, ConstStr255Param category, ConstStr255Param variant,
                     bool) {
    TKVStringUTF8 path;
    compute_library_base_variant_path(library, category, variant, path, 3);
    return file_exists(path) ? 3 : 0;
}

bool is_application_brush() {
    return GetBrushDomain(brush_library_name, CurrentBrushSelection::getCategoryKey(),
                          CurrentBrushSelection::getVariantKey(), false) == 0;
}

// Gives the first folder met, in the file system's order, which need not be alphabetical. The
// output ends in "/" and is left alone when there is no folder. A library that cannot be read
// counts as having none.
bool HasCategories(const TKVStringUTF8& libraryPath, TKVStringUTF8& firstCategoryPath) {
    std::error_code ec;
    for (fs::directory_iterator it(std::string(libraryPath), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec)) {
            firstCategoryPath = it->path().string() + "/";
            return true;
        }
    }
    return false;
}

// Stops at the first variant file; cached copies and the category's data file do not count, so a
// folder holding only those is taken as empty.
bool HasVariant(const TKVStringUTF8& categoryPath) {
    std::error_code ec;
    for (fs::directory_iterator it(std::string(categoryPath), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_directory(ec) && is_variant_file_name(it->path().filename().string()))
            return true;
    }
    return false;
}

// Mirrors the application's category folders in the user's library, without copying files; folders
// already there are left alone. If the application's library cannot be listed nothing is made, and
// the result is still true.
bool CreateUserCategoryFolders(const TKVStringUTF8& applicationLibraryPath,
                               const TKVStringUTF8& userLibraryPath) {
    bool ok = true;
    std::error_code ec;
    const std::string user = userLibraryPath;
    for (fs::directory_iterator it(std::string(applicationLibraryPath), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        // The name is appended directly, so the user's library path must end in "/", as
        // compute_library_path gives it.
        const std::string folder = user + it->path().filename().string();
        if (IsFolder(folder)) continue;
        // Kept apart from the error that drives the loop: one folder that cannot be made turns the
        // result false, but the others are still made.
        std::error_code made;
        fs::create_directories(folder, made);
        if (made) ok = false;
    }
    return ok;
}
