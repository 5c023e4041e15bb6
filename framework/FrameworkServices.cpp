/*
 * Sends framework requests through one table of function pointers, gServices, and gives a fixed
 * answer when the pointer needed is null. The table starts empty, so calls made before
 * install_framework_services already work and get those fixed answers. The pointer is looked up
 * again on each call, so a newly installed table takes effect at once. Some fallbacks go through a
 * second function here, as the preferences folder does through the user folder and a numbered
 * cursor through the arrow.
 */
#include "framework/FrameworkServices.h"

#include "platform/cg/CGContext.h"
#include "platform/system/Gestalt.h"

namespace Vexlo::Lumivar::Framework {

namespace {
// Value-initialised, so each pointer is null until a table is installed.
FrameworkServices gServices{};

// Numbers with only this decimal point and no grouping.
class PointOnly : public std::numpunct<wchar_t> {
public:
    explicit PointOnly(wchar_t point) : point_(point) {}

protected:
    wchar_t do_decimal_point() const override { return point_; }
    // An empty grouping string tells the stream to put no separators between digits, so 1234567
    // prints as it stands.
    std::string do_grouping() const override { return std::string(); }

private:
    wchar_t point_;
};
}  // namespace

void install_framework_services(const FrameworkServices* services) {
    // The struct is copied, so the caller's may go out of scope afterwards. The copy replaces the
    // whole table: installing one with only dpi set clears the other services.
    gServices = services ? *services : FrameworkServices{};
}

// Refers to the live table, so a reference kept by a caller shows what a later install puts there.
const FrameworkServices& framework_services() { return gServices; }

::Rect main_screen_rect(bool whole) {
    return gServices.main_screen ? gServices.main_screen(whole) : ::Rect{0, 0, 0, 0};
}

float monitor_dpi(int monitor) { return gServices.dpi ? gServices.dpi(monitor) : 96.0f; }

// The answer is 0 without the service, so a caller must check it before dividing by it.
float layout_base_unit() { return gServices.base_unit ? gServices.base_unit() : 0.0f; }

UInt8 background_window_preference() {
    return gServices.background_window_state ? gServices.background_window_state() : UInt8(1);
}

void set_background_window_preference(UInt8 state) {
    if (gServices.set_background_window_state) gServices.set_background_window_state(state);
}

short update_category_number(const char* name) {
    // The conditional binds last, so -1 comes back both for a missing service and for a null name.
    return gServices.name_to_category && name ? gServices.name_to_category(name) : -1;
}

bool layout_folder_ref(FSRef* folder) {
    return gServices.layout_folder && folder && gServices.layout_folder(folder);
}

std::string user_folder_path() {
    return gServices.user_folder ? gServices.user_folder() : std::string();
}

std::string preferences_folder_path() {
    // Goes through user_folder_path, so with neither service installed the result is an empty
    // string.
    return gServices.preferences_folder ? gServices.preferences_folder() : user_folder_path();
}

std::string content_file_name(short kind) {
    return gServices.content_file_name ? gServices.content_file_name(kind) : std::string();
}

IPaletteProxy* make_palette_proxy(const std::string& function, int type) {
    return gServices.make_palette_proxy ? gServices.make_palette_proxy(function, type) : nullptr;
}

NativePicture* load_picture(const std::wstring& path, long resolution) {
    return gServices.load_picture ? gServices.load_picture(path, resolution) : nullptr;
}

NativePicture* copy_picture(const NativePicture* picture) {
    // A null picture is answered here, so the service is called only with a real one. The other
    // functions that take a picture make the same test.
    return picture && gServices.copy_picture ? gServices.copy_picture(picture) : nullptr;
}

NativePicture* picture_variant(const NativePicture* picture, PictureVariant variant, float amount) {
    return picture && gServices.picture_variant ? gServices.picture_variant(picture, variant, amount)
                                                : nullptr;
}

void free_picture(NativePicture* picture) {
    if (picture && gServices.free_picture) gServices.free_picture(picture);
}

void set_picture_resolution(NativePicture* picture, long resolution, bool byWidth) {
    if (picture && gServices.set_picture_resolution)
        gServices.set_picture_resolution(picture, resolution, byWidth);
}

bool picture_size(const NativePicture* picture, long* width, long* height) {
    // Both sizes start at 0, so the outputs are written with defined values even when the service
    // is not called. Either output pointer may be null when the caller needs only one size.
    long w = 0, h = 0;
    const bool valid = picture && gServices.picture_size && gServices.picture_size(picture, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return valid;
}

CGImageRef picture_image(const NativePicture* picture) {
    return picture && gServices.picture_image ? gServices.picture_image(picture) : nullptr;
}

NativePicture* picture_from_image(CGImageRef image) {
    return image && gServices.picture_from_image ? gServices.picture_from_image(image) : nullptr;
}

NativePicture* crop_picture(const NativePicture* picture, int width, int height) {
    return picture && gServices.crop_picture ? gServices.crop_picture(picture, width, height)
                                             : nullptr;
}

void erase_tool_ghost() {
    if (gServices.erase_tool_ghost) gServices.erase_tool_ghost();
}

void set_arrow_cursor() {
    if (gServices.set_arrow_cursor) gServices.set_arrow_cursor();
}

void set_cursor(short id) {
    if (gServices.set_cursor)
        gServices.set_cursor(id);
    else
        set_arrow_cursor();
}

UInt32 hsl_to_rgb(UInt32 hsl) {
    if (gServices.hsl_to_rgb) return gServices.hsl_to_rgb(hsl);
    // Only the lightness byte is kept and repeated in the three channels: 0x12345678 has lightness
    // 0x56 and gives 0x00565656.
    const UInt32 l = (hsl >> 8) & 0xFF;
    return (l << 16) | (l << 8) | l;
}

void set_modal_menus(bool on) {
    if (gServices.set_modal_menus) gServices.set_modal_menus(on);
}

void show_stop_alert(short number) {
    if (gServices.stop_alert) gServices.stop_alert(number);
}

WindowRef selector_window() { return gServices.selector_window ? gServices.selector_window() : nullptr; }

CGImageRef premultiplied_image(CGImageRef image, float opacity) {
    if (gServices.premultiplied_image) return gServices.premultiplied_image(image, opacity);
    // Retained so that the caller releases the result in the same way whether it is the service's
    // new image or this one.
    return image ? CGImageRetain(image) : nullptr;
}

std::locale user_number_locale() {
    return gServices.user_locale ? gServices.user_locale() : std::locale::classic();
}

std::locale number_locale(wchar_t decimalPoint) {
    if (gServices.point_locale) return gServices.point_locale(decimalPoint);
    // The locale takes ownership of the facet, which is built with a reference count of 0, and
    // deletes it with the last locale that uses it.
    return std::locale(std::locale::classic(), new PointOnly(decimalPoint));
}

std::wstring localized_path(const std::wstring& path) {
    return gServices.localized_path ? gServices.localized_path(path) : path;
}

float radians_to_degrees(float radians) {
    // The product is worked out in double and narrowed once at the end, so the constant's digits
    // are not lost before the division.
    return gServices.rad2deg ? gServices.rad2deg(radians) : float(radians * 180.0 / 3.14159265358979);
}

float degrees_to_radians(float degrees) {
    return gServices.deg2rad ? gServices.deg2rad(degrees) : float(degrees * 3.14159265358979 / 180.0);
}

long system_version() {
    if (gServices.system_version) return gServices.system_version();
    long version = 0;
    // The version counts only when Gestalt reports success; a failed query gives 0.
    return Gestalt(gestaltSystemVersion, &version) == noErr ? version : 0;
}

UInt32 file_type_of_name(const std::string& name) {
    return gServices.file_type_of_name ? gServices.file_type_of_name(name) : 0;
}

}  // namespace Vexlo::Lumivar::Framework
