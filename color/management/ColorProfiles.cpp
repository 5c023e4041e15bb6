/*
 * Opens ICC profiles through lcms2, builds transforms from them and keeps the lists of installed
 * profiles. Bytes from a file or from memory pass a structural check before the engine parses
 * them, and a profile that fails ends up closed with an error text. Transforms turn RGB or CMYK
 * pixels into RGB, for conversion, for display or with a proofing device in between. The manager
 * walks the profile folders once, on first use, and maps paths to profile names; the settings
 * store names, so lookups go from name back to path.
 */
#include "color/management/ColorProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/KVCharacters.h"
#include "framework/strings/StringTable.h"

namespace {

namespace fs = std::filesystem;

// Bigger than any profile a display or printer needs; a larger file is refused unread.
constexpr uintmax_t kLargestProfile = 64u << 20;
constexpr size_t kHeaderBytes = 128;
// Folders nested deeper than this are not walked (a link loop ends here too).
constexpr int kDeepestFolder = 16;

// Each byte is widened before the shift, because a byte of 0x80 or more moved up 24 bits would
// overflow an int. The bytes 00 00 02 0C give 524.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

cmsHPROFILE handle_of(const ICMProfile& p) { return static_cast<cmsHPROFILE>(p.getHandle()); }

// The profile's description in the user's language, falling back to English.
std::wstring description_of(cmsHPROFILE h) {
    // The first call measures, in bytes. The buffer gets one character more, so it can end in a
    // zero whatever the engine writes: 40 bytes with a 4-byte wchar_t make 11 characters.
    const cmsUInt32Number bytes = cmsGetProfileInfo(h, cmsInfoDescription, "en", "US", nullptr, 0);
    if (bytes < sizeof(wchar_t)) return std::wstring();
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(h, cmsInfoDescription, "en", "US", text.data(), bytes);
    text.back() = L'\0';
    return std::wstring(text.data());
}

// The engine reports through the context's handler; its messages are not the user's.
void quiet_errors(cmsContext, cmsUInt32Number, const char*) {}
struct QuietEngine {
    QuietEngine() { cmsSetLogErrorHandler(quiet_errors); }
};
const QuietEngine gQuiet;

}  // namespace

// The words run from year down to second, so comparing them in order compares the times.
bool ProfileDateTime::operator<(const ProfileDateTime& other) const {
    return std::lexicographical_compare(std::begin(words), std::end(words), std::begin(other.words),
                                        std::end(other.words));
}

// A linear search by name that returns the first match in path order. An unknown name gives the
// empty path, which callers take as no profile file.
std::wstring ProfileMap::lookup(const std::wstring& name) const {
    for (const auto& [path, entry] : entries_)
        if (entry == name) return path;
    return std::wstring();
}

std::string check_profile_bytes(const unsigned char* data, size_t length) {
    if (!data || length < kHeaderBytes + 4) return "the file is too short to be a colour profile";
    if (std::memcmp(data + 36, "acsp", 4) != 0) return "the file is not a colour profile";
    const uint32_t size = be32(data);
    if (size < kHeaderBytes + 4 || size > length)
        return "the profile's stated size does not match the file";
    const uint32_t count = be32(data + kHeaderBytes);
    // Dividing the room instead of multiplying the count avoids overflow. A profile of 156 bytes
    // has room for (156 - 128 - 4) / 12 = 2 entries.
    if (count > (size - kHeaderBytes - 4) / 12) return "the profile's tag table runs past its end";
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry = data + kHeaderBytes + 4 + size_t(i) * 12;
        // Kept in 64 bits so the sum cannot wrap: offset 0xFFFFFFF0 plus 32 bytes would come to 16
        // in 32 bits and pass the test.
        const uint64_t offset = be32(entry + 4), bytes = be32(entry + 8);
        if (offset < kHeaderBytes + 4 || offset + bytes > size)
            return "a tag of the profile lies outside it";
    }
    return std::string();
}

void ICMProfile::close() {
    handle_.reset();
    name_.clear();
    path_.clear();
}

// Only for an object made with new, as createICMProfile does; a profile held by value must not be
// released.
void ICMProfile::release() { delete this; }

bool ICMProfile::openFrom(std::vector<unsigned char> bytes) {
    error_ = check_profile_bytes(bytes.data(), bytes.size());
    if (!error_.empty()) return false;
    // lcms2 copies a memory block it opens for reading, so the vector may go when this returns.
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!h) {
        error_ = "the profile could not be read";
        return false;
    }
    // Copies of the profile share this handle, and the last of them closes it.
    handle_ =
        std::shared_ptr<void>(h, [](void* p) { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); });
    name_ = description_of(h);
    return true;
}

// A profile already open is given up first, so after a failure nothing is open. The size is tested
// before the buffer is allocated, and the path is stored only once everything has succeeded.
bool ICMProfile::init(const std::wstring& path) {
    close();
    error_.clear();
    const fs::path file(w_to_utf8(path));
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kLargestProfile) {
        error_ = ec ? "the file could not be read" : "the file is too large to be a colour profile";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        error_ = "the file could not be read";
        return false;
    }
    if (!openFrom(std::move(bytes))) return false;
    // The maps and settings identify a profile by name, so a file without one is refused. The
    // memory form accepts it.
    if (name_.empty()) {
        close();
        error_ = "the profile has no name";
        return false;
    }
    path_ = path;
    return true;
}

bool ICMProfile::init(const unsigned char* data, size_t length) {
    close();
    error_.clear();
    if (!data || length > kLargestProfile) {
        error_ = "the data is not a colour profile";
        return false;
    }
    return openFrom(std::vector<unsigned char>(data, data + length));
}

// Returns the size needed when there is no buffer or it is too small: a 3000-byte profile and a
// 1000-byte buffer give 3000. A result above the length passed therefore means nothing was copied,
// and 0 means failure or a closed profile.
uint32_t ICMProfile::dumpToBuffer(unsigned char* data, uint32_t length) const {
    cmsHPROFILE h = handle_of(*this);
    cmsUInt32Number size = 0;
    if (!h || !cmsSaveProfileToMem(h, nullptr, &size)) return 0;
    if (!data || length < size) return size;
    cmsUInt32Number written = length;
    if (!cmsSaveProfileToMem(h, data, &written)) return 0;
    return written;
}

bool ICMProfile::isRGB() const {
    cmsHPROFILE h = handle_of(*this);
    return h && cmsGetColorSpace(h) == cmsSigRgbData;
}

bool ICMProfile::isCMYK() const {
    cmsHPROFILE h = handle_of(*this);
    return h && cmsGetColorSpace(h) == cmsSigCmykData;
}

bool ICMProfile::isProofingCapable() const {
    cmsHPROFILE h = handle_of(*this);
    if (!h) return false;
    const cmsProfileClassSignature c = cmsGetDeviceClass(h);
    return c == cmsSigDisplayClass || c == cmsSigOutputClass;
}

// Each word packs two fields, the larger unit in the high half, so plain number order is time
// order. March 2024 gives 2024 * 65536 + 3 = 0x07E80003. Without a readable date the default value
// is returned.
ProfileDateTime ICMProfile::calibrationDateTimeTag() const {
    ProfileDateTime d;
    cmsHPROFILE h = handle_of(*this);
    struct tm t {};
    if (!h || !cmsGetHeaderCreationDateTime(h, &t)) return d;
    d.words[0] = uint32_t(t.tm_year + 1900) << 16 | uint32_t(t.tm_mon + 1);
    d.words[1] = uint32_t(t.tm_mday) << 16 | uint32_t(t.tm_hour);
    d.words[2] = uint32_t(t.tm_min) << 16 | uint32_t(t.tm_sec);
    return d;
}

ICMProfile* createICMProfile() { return new ICMProfile(); }
ICMTransform* createICMTransform() { return new ICMTransform(); }

// ---- Transforms ----

#include "color/management/CMSettings.h"

namespace {

// Native 32-bit words on this machine: 0xAARRGGBB lies in memory as B, G, R, A and 0xCCMMYYKK
// as K, Y, M, C.
constexpr cmsUInt32Number kPixelRGB = TYPE_BGRA_8;
constexpr cmsUInt32Number kPixelCMYK = TYPE_KYMC_8;

}  // namespace

// Made once, on first use. The engine's built-in sRGB profile is saved to bytes and read back, so
// that it goes through the same init as others. If that fails, the profile stays closed and build
// refuses it.
const ICMProfile& display_profile() {
    static const ICMProfile profile = [] {
        ICMProfile p;
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        if (h && cmsSaveProfileToMem(h, nullptr, &size)) {
            std::vector<unsigned char> bytes(size);
            if (cmsSaveProfileToMem(h, bytes.data(), &size)) p.init(bytes.data(), size);
        }
        if (h) cmsCloseProfile(h);
        return p;
    }();
    return profile;
}

ICMTransform::ICMTransform() : engine_(getCurrentCMMSignature()) {}

ICMTransform::~ICMTransform() { dispose(); }

// The pointers are cleared so that a second dispose, such as the destructor's, deletes nothing
// twice.
void ICMTransform::dispose() {
    if (rgb_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(rgb_));
    if (cmyk_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(cmyk_));
    rgb_ = cmyk_ = nullptr;
}

void ICMTransform::release() { delete this; }

bool ICMTransform::build(const ICMProfile& source, const ICMProfile& destination, int intent,
                         const ICMProfile* proof, int proofIntent) {
    // A transform built again lets its previous one go.
    dispose();
    cmsHPROFILE from = handle_of(source), to = handle_of(destination);
    // A closed profile has a null handle and fails here. The checks below accept CMYK only as a
    // source; the output has to be RGB.
    if (!from || !to || intent < 0 || intent > 3) return false;
    if (cmsGetColorSpace(to) != cmsSigRgbData) return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(from);
    if (space != cmsSigRgbData && space != cmsSigCmykData) return false;
    const bool cmyk = space == cmsSigCmykData;
    const cmsUInt32Number in = cmyk ? kPixelCMYK : kPixelRGB;
    cmsHTRANSFORM t = nullptr;
    if (proof) {
        cmsHPROFILE p = handle_of(*proof);
        if (!p || proofIntent < 0 || proofIntent > 3) return false;
        // Into the proofing device and back to the connection space, then to the display.
        t = cmsCreateProofingTransform(from, in, to, kPixelRGB, p, cmsUInt32Number(intent),
                                       cmsUInt32Number(proofIntent),
                                       cmsFLAGS_SOFTPROOFING | cmsFLAGS_COPY_ALPHA);
    } else {
        t = cmsCreateTransform(from, in, to, kPixelRGB, cmsUInt32Number(intent),
                               cmsFLAGS_COPY_ALPHA);
    }
    // The source's colour space decides which of the two slots is filled. The other stays null
    // after the dispose above, so a transform serves one kind of pixel at a time.
    if (!t) return false;
    (cmyk ? cmyk_ : rgb_) = t;
    return true;
}

bool ICMTransform::buildConvertTransform(const ICMProfile& source, const ICMProfile& destination,
                                         uint32_t module, int intent) {
    engine_ = module;
    return build(source, destination, intent, nullptr, 0);
}

bool ICMTransform::buildDisplayTransform(const ICMProfile& profile) {
    dispose();
    return buildConvertTransform(profile, display_profile(), getCurrentCMMSignature(),
                                 getRenderingIntent());
}

bool ICMTransform::buildProofTransform(const ICMProfile& profile) {
    // Disposed up front, because the return for a missing proofing profile comes before build; an
    // old transform would otherwise remain.
    dispose();
    engine_ = getCurrentCMMSignature();
    ICMProfile proof;
    const std::wstring path = getProofingProfile();
    if (path.empty() || !proof.init(path)) return false;
    // An lcms2 transform no longer needs its profiles once it is made, so the local proof profile
    // may end with this call.
    return build(profile, display_profile(), getRenderingIntent(), &proof,
                 getProofingRenderingIntent());
}

// ---- The manager ----

CMSManager::CMSManager(const std::vector<std::wstring>& folders) {
    cms_[kAppleCMM] = cm_string(L"CM Settings Dialog", L"Apple ICM");
    // Folder order matters: between same-named profiles of equal date, the one from the later
    // folder wins.
    for (const std::wstring& folder : folders) LoadProfilesFolder(folder);
}

// The scan happens on the first call only, so a folder lookup has to be installed before it for
// that folder to be searched.
CMSManager& CMSManager::instance() {
    static CMSManager manager(profile_folders());
    return manager;
}

std::wstring CMSManager::getDefaultCMM() { return cm_string(L"CM Settings Dialog", L"Apple ICM"); }
std::wstring CMSManager::getDefaultRGBProfile() {
    return cm_string(L"Color Management", L"Default RGB profile");
}
std::wstring CMSManager::getDefaultCMYKProfile() {
    return cm_string(L"Color Management", L"Default CMYK profile");
}
std::wstring CMSManager::getDefaultPreset() {
    return cm_string(L"PresetControlStrings", L"PresetsDefaultName");
}

void CMSManager::LoadProfilesFolder(const std::wstring& folder, int depth) {
    if (folder.empty() || depth > kDeepestFolder) return;
    std::error_code ec;
    fs::directory_iterator it(fs::path(w_to_utf8(folder)), ec), end;
    if (ec) return;
    // In name order, so that which of two same-named files is found later does not depend on
    // the file system.
    std::vector<fs::directory_entry> entries;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path() < b.path();
              });
    ICMProfile profile;
    for (const fs::directory_entry& entry : entries) {
        const std::wstring path = utf8_to_w(entry.path().string());
        if (entry.is_directory(ec)) {
            LoadProfilesFolder(path, depth + 1);
            continue;
        }
        if (!entry.is_regular_file(ec) || !profile.init(path) || profile.getName().empty())
            continue;
        addProfileToMap(profile.isRGB() ? rgb_ : cmyk_, path, profile.getName(),
                        profile.calibrationDateTimeTag());
        if (profile.isProofingCapable())
            addProfileToMap(proofing_, path, profile.getName(), profile.calibrationDateTimeTag());
    }
}

// Keeps names unique within a map, which the name-to-path lookup relies on. A file dated 2019
// found after one dated 2021 is dropped; the other way round it replaces the entry, path included.
void CMSManager::addProfileToMap(ProfileMap& map, const std::wstring& path,
                                 const std::wstring& name, const ProfileDateTime& date) {
    const std::wstring existing = map.lookup(name);
    if (existing.empty()) {
        map.entries()[path] = name;
        return;
    }
    // The newer calibration wins; a tie goes to the file found later.
    ICMProfile older;
    const ProfileDateTime was =
        older.init(existing) ? older.calibrationDateTimeTag() : ProfileDateTime{};
    if (date < was) return;
    map.entries().erase(existing);
    map.entries()[path] = name;
}

bool CMSManager::ApplyTransform(const ICMTransform& transform, uint32_t* pixels, uint32_t rowBytes,
                                uint32_t rows) {
    return ConvertToRGB(transform, pixels, false, pixels, rowBytes, rows);
}

bool CMSManager::ConvertToRGB(const ICMTransform& transform, const uint32_t* source, bool cmyk,
                              uint32_t* destination, uint32_t rowBytes, uint32_t rows) {
    auto* t = static_cast<cmsHTRANSFORM>(transform.getHandle(cmyk));
    if (!t || !source || !destination) return false;
    // Pixels are 4 bytes, so 400 bytes a row make 100 pixels. One stride serves both buffers, so
    // they need the same row layout.
    const uint32_t width = rowBytes / 4;
    if (width == 0 || rows == 0) return true;
    cmsDoTransformLineStride(t, source, destination, width, rows, rowBytes, rowBytes, 0, 0);
    return true;
}

std::vector<std::wstring> profile_folders() {
    // The system's folders follow the desktop's data search path, so a session (or a test) that
    // names its own sees only the profiles there.
    std::vector<std::wstring> folders;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // For "/a::b:/c" this adds /a/color/icc and /c/color/icc; the empty part and the relative one
    // are skipped.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start && list[start] == '/')
            folders.push_back(utf8_to_w(list.substr(start, end - start) + "/color/icc"));
        start = end + 1;
    }
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // A set XDG_DATA_HOME replaces the default under HOME, while .color/icc under HOME is added
    // either way.
    if (data && *data)
        folders.push_back(utf8_to_w(std::string(data) + "/icc"));
    else if (home && *home)
        folders.push_back(utf8_to_w(std::string(home) + "/.local/share/icc"));
    if (home && *home) folders.push_back(utf8_to_w(std::string(home) + "/.color/icc"));
    const std::wstring own = getLumivarProfileFolder();
    if (!own.empty()) folders.push_back(own);
    return folders;
}

namespace {
std::wstring (*gProfileFolder)() = nullptr;
}

std::wstring getLumivarProfileFolder() {
    return gProfileFolder ? gProfileFolder() : std::wstring();
}

void install_profile_folder_lookup(std::wstring (*lookup)()) { gProfileFolder = lookup; }

std::wstring cm_string(const std::wstring& group, const std::wstring& key) {
    return Vexlo::Lumivar::Framework::String::Table::instance().getString(group, key);
}

std::wstring cm_replace(std::wstring text, const std::wstring& place, const std::wstring& value) {
    // An empty place would be found again at each position and the loop would not end.
    if (place.empty()) return text;
    // The search goes on behind the inserted value, so a file name that itself contains
    // "{fullname}" is not expanded again.
    for (size_t at = text.find(place); at != std::wstring::npos;
         at = text.find(place, at + value.size()))
        text.replace(at, place.size(), value);
    return text;
}
