#include "color/management/CMDocument.h"

#include <algorithm>

const ICMProfile& getCurentDoNotColorManageProfile() {
    static const ICMProfile profile = [] {
        ICMProfile p;
        const std::wstring path = CMSManager::instance().getRGBProfiles().lookup(
            CMSManager::getDefaultRGBProfile());
        if (!path.empty()) p.init(path);
        return p;
    }();
    return profile;
}

const ICMProfile& CMDocument::getCurrentProfile() const { return getCurentDoNotColorManageProfile(); }

unsigned long CMDocument::getProfileContent(unsigned char* buffer, unsigned long size) const {
    if (buffer) std::copy_n(profile_.begin(), std::min<size_t>(size, profile_.size()), buffer);
    return (unsigned long)profile_.size();
}

void CMDocument::setProfileContent(const unsigned char* data, unsigned long size) {
    if (data)
        profile_.assign(data, data + size);
    else
        profile_.clear();
}

bool showAssignProfileDialog(CMDocument&) { return false; }
bool showConvertToProfileDialog(CMDocument&) { return false; }
