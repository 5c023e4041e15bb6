// Colour profiles and the transforms between them, over the ICC engine (Little CMS 2), and the
// process-wide manager that lists the profiles found in the profile folders and converts
// rectangles of 32-bit pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A profile's calibration stamp: year << 16 | month, day << 16 | hours, minutes << 16 | seconds.
struct ProfileDateTime {
    uint32_t words[3] = {0, 0, 0};
    // Chronological: word by word, each a number.
    bool operator<(const ProfileDateTime& other) const;
};

// Profiles by full path (the key), each with its display name; in path order.
class ProfileMap {
public:
    using Entries = std::map<std::wstring, std::wstring>;
    // The path of the first entry (in path order) of exactly that name, or empty.
    std::wstring lookup(const std::wstring& name) const;
    Entries& entries() { return entries_; }
    const Entries& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    Entries entries_;
};

// One open profile, or none. Copies share the open profile: closing one never invalidates
// another.
class ICMProfile {
public:
    ICMProfile() = default;
    virtual ~ICMProfile() = default;
    ICMProfile(const ICMProfile&) = default;
    ICMProfile& operator=(const ICMProfile&) = default;

    // Opens the file; a profile without a description is refused. False leaves it closed, with
    // the reason in error().
    virtual bool init(const std::wstring& path);
    // Opens a profile held in memory (copied); an empty description is accepted here.
    virtual bool init(const unsigned char* data, size_t length);
    // With a buffer of at least the profile's size, the profile's bytes copied into it; the
    // size either way, 0 when closed or when it cannot be written.
    virtual uint32_t dumpToBuffer(unsigned char* data, uint32_t length) const;
    virtual bool isRGB() const;
    virtual bool isCMYK() const;
    // A display or output profile.
    virtual bool isProofingCapable() const;
    virtual ProfileDateTime calibrationDateTimeTag() const;
    // Closes this object's share of the profile.
    void close();
    // Deletes an object the factory made; a null one may be released.
    virtual void release();

    bool isOpen() const { return bool(handle_); }
    const std::wstring& getName() const { return name_; }
    const std::wstring& getPath() const { return path_; }
    const std::string& error() const { return error_; }
    // The engine's profile handle, null when closed.
    void* getHandle() const { return handle_.get(); }

private:
    bool openFrom(std::vector<unsigned char> bytes);

    std::wstring path_, name_;
    std::shared_ptr<void> handle_;
    std::string error_;
};

// The reason a profile's bytes cannot be read as one, or empty when their header and tag table
// hold together: every length, count and offset is checked against the bytes there are.
std::string check_profile_bytes(const unsigned char* data, size_t length);

// A transform of 32-bit pixels, native words 0xAARRGGBB (CMYK sources 0xCCMMYYKK), alpha kept.
class ICMTransform {
public:
    ICMTransform();
    virtual ~ICMTransform();
    ICMTransform(const ICMTransform&) = delete;
    ICMTransform& operator=(const ICMTransform&) = delete;

    // Document profile to the display (sRGB: the screen's own profile is not known).
    virtual bool buildDisplayTransform(const ICMProfile& profile);
    // Document profile through the proofing profile to the display.
    virtual bool buildProofTransform(const ICMProfile& profile);
    // One profile to another with the module and rendering intent given.
    virtual bool buildConvertTransform(const ICMProfile& source, const ICMProfile& destination,
                                       uint32_t module, int intent);
    virtual void release();
    virtual uint32_t getColorEngine() const { return engine_; }

    // The engine's transforms from RGB and from CMYK pixels; null when none was built.
    void* getHandle(bool cmykSource = false) const { return cmykSource ? cmyk_ : rgb_; }

private:
    void dispose();
    bool build(const ICMProfile& source, const ICMProfile& destination, int intent,
               const ICMProfile* proof, int proofIntent);

    uint32_t engine_ = 0;
    void* rgb_ = nullptr;
    void* cmyk_ = nullptr;
};

// The display's profile: sRGB (the screen's own profile is not known), made once.
const ICMProfile& display_profile();

ICMProfile* createICMProfile();
ICMTransform* createICMTransform();

class CMSManager {
public:
    // The folders the profiles are read from, in order: the system's, the user's, then the
    // program's own.
    explicit CMSManager(const std::vector<std::wstring>& folders);
    virtual ~CMSManager() = default;

    // Made on first use from profile_folders().
    static CMSManager& instance();

    const std::map<uint32_t, std::wstring>& getCMS() const { return cms_; }
    const ProfileMap& getRGBProfiles() const { return rgb_; }
    const ProfileMap& getCMYKProfiles() const { return cmyk_; }
    const ProfileMap& getProofingProfiles() const { return proofing_; }

    static std::wstring getDefaultCMM();
    static std::wstring getDefaultRGBProfile();
    static std::wstring getDefaultCMYKProfile();
    static std::wstring getDefaultPreset();

    // Converts the rectangle in place; false (no pixel touched) without a transform.
    static bool ApplyTransform(const ICMTransform& transform, uint32_t* pixels, uint32_t rowBytes,
                               uint32_t rows);
    // Converts source rows into destination rows of the same geometry (four bytes a pixel).
    static bool ConvertToRGB(const ICMTransform& transform, const uint32_t* source, bool cmyk,
                             uint32_t* destination, uint32_t rowBytes, uint32_t rows);
    void ReselectCMM() {}

protected:
    void LoadProfilesFolder(const std::wstring& folder, int depth = 0);
    virtual void addProfileToMap(ProfileMap& map, const std::wstring& path,
                                 const std::wstring& name, const ProfileDateTime& date);

private:
    std::map<uint32_t, std::wstring> cms_;
    ProfileMap rgb_, cmyk_, proofing_;
};

// The module types stored and passed on; the engine does the matching whatever the type.
constexpr uint32_t kAppleCMM = 0x41504C45;  // 'APLE'
constexpr uint32_t kAdobeCMM = 0x41444245;  // 'ADBE'

// The profile folders read: color/icc in each $XDG_DATA_DIRS folder (by default /usr/local/share
// and /usr/share), $XDG_DATA_HOME/icc, ~/.color/icc, then the program's own folder.
std::vector<std::wstring> profile_folders();
// The program's own profile folder, or empty; through the lookup start-up installs.
std::wstring getLumivarProfileFolder();
void install_profile_folder_lookup(std::wstring (*lookup)());
// The text of the program's string table under group and key.
std::wstring cm_string(const std::wstring& group, const std::wstring& key);
// The text with every place replaced by the value; an inserted value is not scanned again.
std::wstring cm_replace(std::wstring text, const std::wstring& place, const std::wstring& value);
