// Where brushes lie: every library is a folder of the brushes folder, every category a folder
// of its library, every variant an XML file of its category with its pictures beside it. The
// tree exists in the installation folder (domain 0, never written) and in the user folder (any
// other domain). Library, category and variant names are Pascal strings used as they stand as
// one folder or file name each.
#pragma once

#include <string>

#include "core/KVStringUTF8.h"
#include "platform/core/MacTypes.h"

class TKVString255;

// The open library's folder name.
extern Str255 brush_library_name;

// A name that can stand as one folder or file name: not empty, not "." or "..", with no "/"
// and no zero byte.
bool brush_name_is_safe(ConstStr255Param name);
// Replaces every "/" and zero byte by "-"; for names that come from the user, scripts and
// legacy files.
void replace_brush_name_separators(StringPtr name);

void prepare_brush_title(ConstStr255Param name, TKVString255& out);
// "Oils.lib" gives "Oils Brushes"; at most 63 bytes. out may be name.
void convert_library_file_name_to_directory_name(ConstStr255Param name, StringPtr out);

// Full paths; a folder's ends with the separator. Nothing is checked on disk. A component that
// is not a safe name has its separators replaced, and an empty, "." or ".." one becomes "-",
// so that no path leaves its domain's brushes folder.
void compute_base_path(TKVStringUTF8& path, short domain);
void compute_brushes_path(TKVStringUTF8& path, short domain);
void compute_library_path(ConstStr255Param library, TKVStringUTF8& path, short domain);
void compute_library_category_path(ConstStr255Param library, ConstStr255Param category,
                                   TKVStringUTF8& path, short domain);
void compute_library_base_variant_path(ConstStr255Param library, ConstStr255Param category,
                                       ConstStr255Param variant, TKVStringUTF8& path, short domain);
void compute_library_cached_variant_path(ConstStr255Param library, ConstStr255Param category,
                                         ConstStr255Param variant, TKVStringUTF8& path);
void compute_library_pen_picture_path(ConstStr255Param library, ConstStr255Param category,
                                      ConstStr255Param variant, TKVStringUTF8& path, short domain);
void compute_library_variant_nib_path(ConstStr255Param library, ConstStr255Param category,
                                      ConstStr255Param variant, TKVStringUTF8& path, short domain);
void compute_library_variant_stroke_path(ConstStr255Param library, ConstStr255Param category,
                                         ConstStr255Param variant, TKVStringUTF8& path,
                                         short domain);
// Always in the user domain.
void compute_library_category_icon_path(ConstStr255Param library, ConstStr255Param category,
                                        TKVStringUTF8& path, short domain);
void compute_library_category_data_path(ConstStr255Param library, ConstStr255Param category,
                                        TKVStringUTF8& path);

// The same for the open library.
void compute_base_variant_path(ConstStr255Param category, ConstStr255Param variant,
                               TKVStringUTF8& path, short domain);
void compute_cached_variant_path(ConstStr255Param category, ConstStr255Param variant,
                                 TKVStringUTF8& path);
void compute_pen_picture_path(ConstStr255Param category, ConstStr255Param variant,
                              TKVStringUTF8& path, short domain);
// User domain, whatever domain is passed.
void compute_category_path(ConstStr255Param category, TKVStringUTF8& path, short domain);
void compute_category_icon_path(ConstStr255Param category, TKVStringUTF8& path, short domain);
void compute_category_data_path(ConstStr255Param category, TKVStringUTF8& path);

// A variant file: a plain file named "*.xml", not "c_*" and not "CategoryData.xml".
bool is_variant_file_name(const std::string& name);

// 3 when the user base file of the variant exists, else 0.
short GetBrushDomain(ConstStr255Param library, ConstStr255Param category, ConstStr255Param variant,
                     bool flag);
// The open library's current variant lives in the installation folder only.
bool is_application_brush();
bool HasCategories(const TKVStringUTF8& libraryPath, TKVStringUTF8& firstCategoryPath);
bool HasVariant(const TKVStringUTF8& categoryPath);
// Makes in the user library a folder for every category folder of the installation library;
// false when any could not be made.
bool CreateUserCategoryFolders(const TKVStringUTF8& applicationLibraryPath,
                               const TKVStringUTF8& userLibraryPath);

bool file_exists(const TKVStringUTF8& path);
