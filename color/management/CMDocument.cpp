#include "color/management/CMDocument.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "color/management/CMSettings.h"

// The default RGB profile the settings choose, opened again whenever that choice moves.
const ICMProfile& getCurentDoNotColorManageProfile() {
    static ICMProfile profile;
    static bool tried = false;
    const std::wstring path = getDefaultRGBProfilePath();
    if (!tried || profile.getPath() != path) {
        tried = true;
        if (path.empty() || !profile.init(path)) profile.close();
    }
    return profile;
}

CMDocument::CMDocument() = default;
CMDocument::~CMDocument() = default;

void CMDocument::enabled(bool on) {
    enabled_ = on;
    if (!on) proofing(false);
}

void CMDocument::proofing(bool on) {
    proofing_ = on;
    if (on) enabled_ = true;
    stale_ = true;
}

void CMDocument::doNotColorManage(bool on) {
    do_not_manage_ = on;
    // Switching management off again keeps the profile it was shown in.
    if (on) {
        profile_ = getCurentDoNotColorManageProfile();
        profile_bytes_.clear();
    }
    stale_ = true;
}

const ICMProfile& CMDocument::getCurrentProfile() const {
    return do_not_manage_ ? getCurentDoNotColorManageProfile() : profile_;
}

// A document given a profile is managed in it: left unmanaged, the rebuild would put the
// unmanaged documents' profile in its place.
const ICMProfile& CMDocument::setProfile(const std::wstring& path) {
    do_not_manage_ = false;
    profile_bytes_.clear();
    profile_.init(path);
    rebuildTransform();
    return profile_;
}

const ICMProfile& CMDocument::setProfile(const unsigned char* data, size_t length) {
    do_not_manage_ = false;
    // The bytes as they came are what a save embeds again, not the engine's rewriting of them.
    if (profile_.init(data, length))
        profile_bytes_.assign(data, data + length);
    else
        profile_bytes_.clear();
    rebuildTransform();
    return profile_;
}

const ICMTransform& CMDocument::getCurrentTransform() {
    if (stale_ || !transform_) rebuildTransform();
    return *transform_;
}

bool CMDocument::rebuildTransform() {
    stale_ = false;
    // A new object takes the engine chosen now; a failed build leaves it without a transform.
    transform_ = std::make_unique<ICMTransform>();
    if (do_not_manage_) profile_ = getCurentDoNotColorManageProfile();
    return proofing_ ? transform_->buildProofTransform(profile_)
                     : transform_->buildDisplayTransform(profile_);
}

CMDocument::ProfileState CMDocument::profileState() const {
    return ProfileState{profile_, profile_bytes_, do_not_manage_, enabled_};
}

void CMDocument::exchangeProfileState(ProfileState& state) {
    std::swap(profile_, state.profile);
    std::swap(profile_bytes_, state.bytes);
    std::swap(do_not_manage_, state.doNotManage);
    std::swap(enabled_, state.enabled);
    // Proofing was on the other profile; the window's transform is built again when drawn.
    if (!enabled_) proofing_ = false;
    stale_ = true;
}

unsigned long CMDocument::getProfileContent(unsigned char* buffer, unsigned long size) const {
    if (profile_bytes_.empty()) {
        const ICMProfile& shown = getCurrentProfile();
        return shown.isOpen()
                   ? shown.dumpToBuffer(buffer, uint32_t(std::min<unsigned long>(size, UINT32_MAX)))
                   : 0;
    }
    if (buffer)
        std::copy_n(profile_bytes_.begin(), std::min<size_t>(size, profile_bytes_.size()), buffer);
    return (unsigned long)profile_bytes_.size();
}

void CMDocument::setProfileContent(const unsigned char* data, unsigned long size) {
    if (data)
        profile_bytes_.assign(data, data + size);
    else
        profile_bytes_.clear();
}
