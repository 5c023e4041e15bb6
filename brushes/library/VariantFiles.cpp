/*
 * Keeps brush variants as XML files in up to three places: the working copy, the user's file
 * (domain 3) and the installation's file (domain 0). Saving writes the current brush, bdef, to the
 * user's file, removes the working copy that would otherwise hide it, and notes the variant as the
 * one its category remembers. Opening tries the places in that order and fills the caller's
 * definition from the first file with contents. The legacy functions turn old display names into
 * keys or write a variant from an old record. Pictures go through codec callbacks that may be
 * absent, so each picture function tests its callback first.
 */
#include "brushes/library/VariantFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "brushes/BrushCategoryData.h"
#include "brushes/LegacyVariantRecord.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/files/KVFile.h"
#include "platform/core/MacErrors.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"

namespace fs = std::filesystem;

namespace {

// A bit within pen_control_flags, not a count: setting it turns flags of 5 into 7, and setting it
// again leaves 7. Once save_variant has set it, it stays in bdef after the save.
constexpr UInt32 kSaveColors = 2;
constexpr short kReplaceVariantAlert = 28;

// A file that is not there counts as removed: fs::remove reports no error for it, and ec alone
// decides the result.
bool RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
}

// Hands a picture to the codec under a temporary name and renames it over path.
template <typename Write>
short WritePicture(const std::string& path, Write write) {
    // A nonzero result from the codec returns before Commit, so path is not renamed over. Codec
    // values pass through unchanged, while a failed Begin or Commit becomes 1.
    FSFileReplacement replacement(path);
    if (replacement.Begin() != noErr) return 1;
    const short result = write(replacement.TemporaryPath());
    if (result != 0) return result;
    return replacement.Commit() == noErr ? 0 : 1;
}

bool ReadDefinition(const std::string& text, const char* name, BrushDefinition& definition) {
    std::istringstream in(text);
    // Parsing fills a copy, so a text that fails halfway leaves definition as it was; the copy is
    // assigned only after success.
    BrushDefinition read = definition;
    // Reading a radius sets the size control's logarithm, which belongs to the current brush
    // alone: a variant read for another use (the stored one a recording compares with) leaves the
    // size the bar shows as it was.
    const SInt32 shownSize = pdw_max_radius_log;
    const bool ok = read.open_from_XML(in, name);
    // The test is by address: only a successful read straight into bdef keeps the new size. A
    // failed read puts the old size back even for bdef, since the brush then stays the same.
    if (!ok || &definition != &bdef) pdw_max_radius_log = shownSize;
    if (!ok) return false;
    definition = read;
    return true;
}

}  // namespace

// The whole text is built in memory first, so the file is compared with, or replaced by, complete
// contents. The colours go into the caller's own definition and stay there, even when the write
// fails.
bool save_variant_file(BrushDefinition& definition, const TKVStringUTF8& path) {
    if (definition.pen_control_flags & kSaveColors) {
        if (auto colors = brush_content_services().current_colors)
            colors(definition.foreground_color, definition.background_color);
    }
    std::ostringstream text;
    definition.save_to_XML(text, false);
    const std::string bytes = text.str();
    // The working copy of a brush that did not change is already there.
    if (!FSFileHolds(std::string(path), bytes.data(), bytes.size()) &&
        FSReplaceFileContents(std::string(path), bytes.data(), bytes.size()) != noErr)
        return false;
    // The contents are in place by now, so a file type that cannot be set does not make the save
    // fail.
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file, FOUR_CHAR_CODE("DED1"), FOUR_CHAR_CODE("XML "));
    if (file->SetWithFullPathName(path, false) == kKVNoErr)
        file->SetPlatformFileType(FOUR_CHAR_CODE("XML "));
    return true;
}

// The file goes into the current category whatever library is passed; library reaches only
// save_variant_nib. The name check and the question come first, then bdef is brought up to date,
// then the files are written.
void save_variant(ConstStr255Param library, ConstStr255Param variant, bool saveColors, bool,
                  bool clearSubstitution) {
    if (!brush_name_is_safe(variant)) return;
    ConstStringPtr category = CurrentBrushSelection::getCategoryKey();
    TKVStringUTF8 cached, base;
    compute_cached_variant_path(category, variant, cached);
    compute_base_variant_path(category, variant, base, 3);
    // Only a variant in the user's domain raises the question; one that exists in the installation
    // alone is hidden by the new file, not replaced. Answer 2 returns before bdef or a file has
    // changed. Without the callback the save goes ahead unasked.
    if (file_exists(base)) {
        if (auto caution = brush_content_services().caution_alrt)
            if (caution(kReplaceVariantAlert) == 2) return;
    }
    if (saveColors) bdef.pen_control_flags |= kSaveColors;
    if (clearSubstitution) {
        bdef.substitution_table = -1;
        bdef.substitution_index = -1;
    }
    // Runs once the flag and the substitution fields are settled, and before bdef is turned into
    // text.
    if (auto keep = brush_install_hooks().plugin_brush_save) keep(bdef);
    std::error_code ec;
    fs::create_directories(fs::path(std::string(base)).parent_path(), ec);
    // The new base file replaces the old one whole; only then is the working copy stale.
    if (!save_variant_file(bdef, base)) return;
    // Opening looks at the working copy before the base file, so one left here would hide what was
    // just saved. When the save fails the function has already returned, and the painter's copy
    // survives.
    RemoveFile(std::string(cached));
    // Rows are the height and columns the width. The picture goes into domain 3, the same as the
    // base file.
    if (bdef.dab_type == 3 && !penpic_body.empty()) {
        TKVStringUTF8 picture;
        compute_pen_picture_path(category, variant, picture, 3);
        save_JPEG_pen_picture_from_memory(penpic_nrows, penpic_ncols, penpic_body.data(), picture);
    }
    TKVStringUTF8 data;
    compute_category_data_path(category, data);
    // Makes the saved variant the one open_category_data_file gives back for this category.
    save_category_data_file(variant, data);
    update_brush_cache();
    save_variant_nib(library, variant);
    save_variant_stroke(variant);
    SelectorDataCache::finalize();
    CVariantSelector::VariantSetChanged(category);
}

// With baseOnly the search starts at the user's file and skips the working copy. A file with
// contents ends the search even if it does not parse: the result is then false, and the next place
// is not tried.
bool open_library_variant_file(ConstStr255Param library, ConstStr255Param category,
                               ConstStr255Param variant, BrushDefinition& definition,
                               bool baseOnly) {
    if (!brush_name_is_safe(library) || !brush_name_is_safe(category) ||
        !brush_name_is_safe(variant))
        return false;
    // A Pascal string holds at most 255 bytes, so 256 leave room for the terminating zero after
    // the longest name.
    char name[256];
    std::memcpy(name, variant + 1, variant[0]);
    name[variant[0]] = 0;
    TKVStringUTF8 paths[3];
    compute_library_cached_variant_path(library, category, variant, paths[0]);
    compute_library_base_variant_path(library, category, variant, paths[1], 3);
    compute_library_base_variant_path(library, category, variant, paths[2], 0);
    for (int i = baseOnly ? 1 : 0; i < 3; ++i) {
        // The first file that opens decides, as a user's copy hides the one below it; only a
        // regular file opens, so a FIFO there cannot hold the reader. An empty one is what a
        // crash leaves of a working copy start-up made and did not wait for: it hides nothing.
        std::string text;
        if (FSReadRegularFile(std::string(paths[i]).c_str(), text) != noErr || text.empty())
            continue;
        return ReadDefinition(text, name, definition);
    }
    return false;
}

bool open_variant_file(ConstStr255Param variant, BrushDefinition& definition) {
    return open_library_variant_file(brush_library_name, CurrentBrushSelection::getCategoryKey(),
                                     variant, definition, false);
}

bool open_base_variant_file(ConstStr255Param variant, BrushDefinition& definition) {
    return open_library_variant_file(brush_library_name, CurrentBrushSelection::getCategoryKey(),
                                     variant, definition, true);
}

// Adds to set without clearing it, which lets get_variants merge two domains. A folder that cannot
// be opened sets ec, so the loop does not run and set stays as it was.
void GetBrushVariantNames(VariantList& set, ConstStr255Param category, ConstStr255Param library,
                          short domain) {
    TKVStringUTF8 folder;
    compute_library_category_path(library, category, folder, domain);
    std::error_code ec;
    // increment(ec) stands in for ++, which would throw if reading the folder failed midway; the
    // names found up to then are kept.
    for (fs::directory_iterator it(std::string(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind)) continue;
        const std::string file = it->path().filename().string();
        if (!is_variant_file_name(file)) continue;
        VariantListItemData item;
        // Cuts the four characters of the ending: "Oil.xml" gives "Oil".
        item.name = file.substr(0, file.size() - 4);
        if (item.name.size() > 255) continue;
        if (auto index = brush_variant_substitution())
            index(it->path().string(), item.substitution_table, item.substitution_index);
        // Ordering looks at the name alone and insert keeps an equal entry already there, so the
        // substitution numbers of a later find are dropped.
        set.insert(item);
    }
}

void get_variants(ConstStr255Param library, ConstStr255Param category, VariantList& set) {
    set.clear();
    // Domain 3 has to come first: with "Oil" in both domains the user's entry goes in and the
    // installation's is then ignored.
    GetBrushVariantNames(set, category, library, 3);
    GetBrushVariantNames(set, category, library, 0);
}

// Looks at base files alone, so a working copy without one does not make a variant exist. The
// names go straight into paths; callers check them beforehand.
bool test_variant_exists(ConstStr255Param library, ConstStr255Param category,
                         ConstStr255Param variant) {
    TKVStringUTF8 path;
    compute_library_base_variant_path(library, category, variant, path, 3);
    if (file_exists(path)) return true;
    compute_library_base_variant_path(library, category, variant, path, 0);
    return file_exists(path);
}

namespace {

// The key of the variant whose display name is name in the variant selector.
bool variant_key_by_name(ConstStr255Param name, StringPtr key) {
    CVariantSelector* variants = CVariantSelector::getInstance();
    for (short i = 0; variants && i < variants->GetCount(); ++i) {
        Str255 shown;
        if (variants->GetDisplayName(i, shown) && PLstrcmp(shown, name) == 0) return variants->GetKey(i, key);
    }
    return false;
}

}  // namespace

// category and variant are input and output at once. Their buffers must have room for a full
// Str255, as a key can be longer than the name it replaces.
bool is_legacy_variant(ConstStr255Param library, StringPtr category, StringPtr variant) {
    if (!brush_name_is_safe(library) || !category || !variant) return false;
    TKVStringUTF8 folder;
    // Looks in the installation's domain only, and before select_library, so a name without a
    // folder there returns with the current selection untouched.
    compute_library_path(library, folder, 0);
    std::error_code ec;
    if (!fs::is_directory(std::string(folder), ec)) return false;
    // What was current comes back when the names are not there after all.
    Str255 was_library, was_category, was_variant;
    std::memcpy(was_library, brush_library_name, size_t(brush_library_name[0]) + 1);
    std::memcpy(was_category, CurrentBrushSelection::getCategoryKey(), size_t(CurrentBrushSelection::getCategoryKey()[0]) + 1);
    std::memcpy(was_variant, CurrentBrushSelection::getVariantKey(), size_t(CurrentBrushSelection::getVariantKey()[0]) + 1);
    // Compared before select_library, because afterwards the open library would no longer be the
    // old one.
    const bool moved = PLstrcmp(library, brush_library_name) != 0;
    if (!select_library(library, false)) return false;
    const CategoryNameServices* names = installed_category_name_services();
    Str255 category_key, variant_key;
    bool found = names && names->key && names->key(category, category_key) && brush_name_is_safe(category_key);
    if (found) std::memcpy(category, category_key, size_t(category_key[0]) + 1);
    // The steps depend on each other from left to right: the selector can be searched for the
    // variant only once its category is selected.
    found = found && select_category(category, false) && variant_key_by_name(variant, variant_key);
    if (found) {
        std::memcpy(variant, variant_key, size_t(variant_key[0]) + 1);
        return true;
    }
    // The old library is opened again before the brush, as the saved keys lead to that brush only
    // within their own library. An empty category key means there was no brush to go back to.
    if (moved && was_library[0]) {
        select_library(was_library, false);
        if (was_category[0]) goto_brush_by_key(was_category, was_variant);
    } else if (was_category[0]) {
        goto_brush_by_key(was_category, was_variant);
    }
    return false;
}

// A variant found in either domain is enough: the record is then not read and no file is written.
bool assure_variant(ConstStr255Param library, ConstStr255Param category, ConstStr255Param variant,
                    const UInt8* record, size_t size) {
    if (!brush_name_is_safe(library) || !brush_name_is_safe(category) || !brush_name_is_safe(variant))
        return false;
    if (test_variant_exists(library, category, variant)) return true;
    BrushDefinition definition;
    if (!open_legacy_record(definition, record, size, variant)) return false;
    TKVStringUTF8 path;
    compute_library_base_variant_path(library, category, variant, path, 3);
    std::error_code ec;
    fs::create_directories(fs::path(std::string(path)).parent_path(), ec);
    return save_variant_file(definition, path);
}

// Sizes arrive as height then width but go to the compress callbacks as width then height. Zero or
// negative sizes return 1 without reaching the codec.
short save_JPEG_pen_picture_from_memory(short height, short width, const UInt8* grey,
                                        const TKVStringUTF8& path) {
    auto compress = brush_content_services().compress_byte_map;
    if (!compress || !grey || height <= 0 || width <= 0) return 1;
    return WritePicture(std::string(path),
                        [&](const std::string& to) { return compress(to, width, height, grey); });
}

short save_JPEG_icon_from_memory(short height, short width, const UInt32* pixels,
                                 const TKVStringUTF8& path) {
    auto compress = brush_content_services().compress_pix_map;
    if (!compress || !pixels || height <= 0 || width <= 0) return 1;
    return WritePicture(std::string(path),
                        [&](const std::string& to) { return compress(to, width, height, pixels); });
}

// Without the callback the result is 1 and the output parameters keep their values. The two limits
// are handed to the codec, which has to apply them.
short open_JPEG_pen_picture_to_memory(short& height, short& width, std::vector<UInt8>& grey,
                                      const TKVStringUTF8& path, short max_height,
                                      short max_width) {
    auto decompress = brush_content_services().decompress_byte_map;
    if (!decompress) return 1;
    return decompress(std::string(path), height, width, grey, max_height, max_width);
}

short open_JPEG_icon_to_memory(short& height, short& width, std::vector<UInt32>& pixels,
                               const TKVStringUTF8& path, bool flag, short max_height,
                               short max_width) {
    auto decompress = brush_content_services().decompress_pix_map;
    if (!decompress) return 1;
    return decompress(std::string(path), height, width, pixels, flag, max_height, max_width);
}

// Each byte becomes two letters from a to p, high half first: 'B' is 66, 66 / 16 = 4 gives 'e' and
// 66 % 16 = 2 gives 'c'.
void encode_variant_key(ConstStr255Param key, StringPtr out) {
    // 127 is the longest key whose doubled length, 254, still fits the length byte; further bytes
    // are cut off.
    const UInt8 n = key[0] > 127 ? 127 : key[0];
    out[0] = UInt8(2 * n);
    for (UInt8 i = 0; i < n; ++i) {
        out[1 + 2 * i] = UInt8('a' + key[1 + i] / 16);
        out[2 + 2 * i] = UInt8('a' + key[1 + i] % 16);
    }
}

// The reverse step: 'e' and 'c' give 4 * 16 + 2 = 66. An odd last letter is dropped, as 5 / 2 is
// 2. The key is built in a local buffer, so text and out may be the same. Letters outside a to p
// are not refused here but yield other bytes.
void decode_variant_key(ConstStr255Param text, StringPtr out) {
    const UInt8 n = text[0] / 2;
    Str255 key;
    key[0] = n;
    for (UInt8 i = 0; i < n; ++i)
        key[1 + i] = UInt8((text[1 + 2 * i] - 'a') * 16 + (text[2 + 2 * i] - 'a'));
    std::memcpy(out, key, size_t(n) + 1);
}

bool save_category_data_file(ConstStr255Param variantKey, const TKVStringUTF8& path) {
    Str255 encoded;
    encode_variant_key(variantKey, encoded);
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    if (!memory) return false;
    save_category_data_to_XML(memory, encoded);
    // The stream is closed before text and size are read, because open_memstream brings them up to
    // date only on a flush or close. The buffer is the caller's to free, which happens once it is
    // copied.
    std::fclose(memory);
    const std::string bytes(text, size);
    std::free(text);
    // Installing a brush writes its category's data each time; mostly the key is the one there.
    if (FSFileHolds(std::string(path), bytes.data(), bytes.size())) return true;
    std::error_code ec;
    fs::create_directories(fs::path(std::string(path)).parent_path(), ec);
    return FSReplaceFileContents(std::string(path), bytes.data(), bytes.size()) == noErr;
}

// variantKey is written in the last step only, so a false return leaves the caller's value alone.
bool open_category_data_file(ConstStr255Param category, StringPtr variantKey) {
    TKVStringUTF8 path;
    compute_category_data_path(category, path);
    if (!file_exists(path)) return false;
    TKVCountedPtr<TKVFile> file;
    TKVFile::Create(&file);
    file->SetWithFullPathName(path, false);
    file->SetPermissions(IKVFile::kFilePermRead);
    if (file->Open() != kKVNoErr) return false;
    char name[256];
    std::memcpy(name, category + 1, category[0]);
    name[category[0]] = 0;
    Str255 text;
    const bool ok = open_category_data_from_XML(file, text, name);
    file->Close();
    if (!ok) return false;
    Str255 key;
    decode_variant_key(text, key);
    // The file may have been written by anyone: its key must stay inside the category.
    if (!brush_name_is_safe(key)) return false;
    std::memcpy(variantKey, key, size_t(key[0]) + 1);
    return true;
}

bool open_category_data_file(StringPtr variantKey) {
    return open_category_data_file(CurrentBrushSelection::getCategoryKey(), variantKey);
}
