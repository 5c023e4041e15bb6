// A document's colour-management record and the colour profiles it names. Until profiles are
// read and converted, every document is shown as it is: management off. A profile a file brought
// is kept as its bytes, with the switch that embeds it again when the document is saved.
#pragma once

#include <string>
#include <vector>

#include "color/management/ColorProfiles.h"

class CMDocument {
public:
    virtual ~CMDocument() = default;
    // Whether the record changed the document when it was attached (a profile converted or
    // assigned); the document's changed flag follows it.
    virtual bool changed() { return false; }
    virtual bool enabled() const { return enabled_; }
    virtual void enabled(bool on) { enabled_ = on; }
    virtual bool proofing() const { return proofing_; }
    virtual void proofing(bool on) { proofing_ = on; }
    virtual bool doNotColorManage() const { return do_not_manage_; }
    virtual void doNotColorManage(bool on) { do_not_manage_ = on; }
    // The switch telling whether saved files carry the document's profile.
    virtual bool& embedProfile() { return embed_profile_; }
    bool embedProfile() const { return embed_profile_; }
    // The profile's bytes as a file keeps them: with no buffer their size, else as many as fit
    // copied into it; the size either way.
    virtual unsigned long getProfileContent(unsigned char* buffer, unsigned long size) const;
    // The bytes of a profile read from a file (empty: none).
    void setProfileContent(const unsigned char* data, unsigned long size);
    // The profile the document is shown in: the one for unmanaged documents here.
    virtual const ICMProfile& getCurrentProfile() const;

private:
    bool enabled_ = false;
    bool proofing_ = false;
    bool do_not_manage_ = true;
    bool embed_profile_ = false;
    std::vector<unsigned char> profile_;
};

// The profile of documents that are not colour managed.
const ICMProfile& getCurentDoNotColorManageProfile();

// Runs the colour-management settings (color/management/CMSettings.h).
bool showColorManagementSettingsDialog();
// Assigning and converting have no dialogs yet: each answers false (nothing changed).
bool showAssignProfileDialog(CMDocument& document);
bool showConvertToProfileDialog(CMDocument& document);
