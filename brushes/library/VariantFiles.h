// Variant files of a category (the base file "<key>.xml" and the user's working copy
// "c_<key>.xml"), their JPEG pictures, the category data file, and the variant lists read from
// disk. A file is replaced only once its new contents are safely written beside it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

// One variant found on disk, ordered by name byte for byte.
struct VariantListItemData {
    SInt16 substitution_table = -1;
    SInt16 substitution_index = -1;
    std::string name;
    bool operator<(const VariantListItemData& o) const { return name < o.name; }
};
using VariantList = std::set<VariantListItemData>;

// One variant file; false when it cannot be written. With "SaveColors" the current colours are
// stored in the definition first.
bool save_variant_file(BrushDefinition& definition, const TKVStringUTF8& path);

// Saves the current brush as variant of the current category of the open library; asks before
// replacing a variant of the user's.
void save_variant(ConstStr255Param library, ConstStr255Param variant, bool saveColors, bool flag,
                  bool clearSubstitution);

// Reads a variant: its cached file (unless baseOnly), its user file, its installation file.
// The definition changes only when a file is read without error.
bool open_library_variant_file(ConstStr255Param library, ConstStr255Param category,
                               ConstStr255Param variant, BrushDefinition& definition,
                               bool baseOnly);
// The same in the current category of the open library.
bool open_variant_file(ConstStr255Param variant, BrushDefinition& definition);
bool open_base_variant_file(ConstStr255Param variant, BrushDefinition& definition);

void GetBrushVariantNames(VariantList& set, ConstStr255Param category, ConstStr255Param library,
                          short domain);
// The user's variants, then the installation's; a name in both keeps the user's entry.
void get_variants(ConstStr255Param library, ConstStr255Param category, VariantList& set);
bool test_variant_exists(ConstStr255Param library, ConstStr255Param category,
                         ConstStr255Param variant);
// Names an older version recorded, display names of a category and a variant of an installed
// library: true when they name one, the library then open, the category selected and the two
// names turned into their keys. On false the open library and the brush are as they were.
bool is_legacy_variant(ConstStr255Param library, StringPtr category, StringPtr variant);
// Makes sure the variant exists: when it does not, it is written into the user's folder of its
// category from the legacy record (host order, `size` bytes). False when a name is not a safe
// one, the record is not a whole one or the file cannot be written.
bool assure_variant(ConstStr255Param library, ConstStr255Param category, ConstStr255Param variant,
                    const UInt8* record, size_t size);

// JPEG pictures: 0 success, 1 failure handled here, other values those of the codec.
short save_JPEG_pen_picture_from_memory(short height, short width, const UInt8* grey,
                                        const TKVStringUTF8& path);
short save_JPEG_icon_from_memory(short height, short width, const UInt32* pixels,
                                 const TKVStringUTF8& path);
// A picture larger than max_height × max_width is refused before it is decoded.
short open_JPEG_pen_picture_to_memory(short& height, short& width, std::vector<UInt8>& grey,
                                      const TKVStringUTF8& path, short max_height,
                                      short max_width);
short open_JPEG_icon_to_memory(short& height, short& width, std::vector<UInt32>& pixels,
                               const TKVStringUTF8& path, bool flag, short max_height,
                               short max_width);

// The category data file: the remembered variant of a category, its key stored two letters a
// byte. Reading refuses a key that is not a safe name.
bool save_category_data_file(ConstStr255Param variantKey, const TKVStringUTF8& path);
bool open_category_data_file(ConstStr255Param category, StringPtr variantKey);
bool open_category_data_file(StringPtr variantKey);
void encode_variant_key(ConstStr255Param key, StringPtr out);
void decode_variant_key(ConstStr255Param text, StringPtr out);
