#include "color/management/CMDocument.h"

const ICMProfile& getCurentDoNotColorManageProfile() {
    static const ICMProfile profile("sRGB IEC61966-2.1");
    return profile;
}

const ICMProfile& CMDocument::getCurrentProfile() const { return getCurentDoNotColorManageProfile(); }

bool showColorManagementSettingsDialog() { return false; }
bool showAssignProfileDialog(CMDocument&) { return false; }
bool showConvertToProfileDialog(CMDocument&) { return false; }
