// A document's colour-management record and the colour profiles it names. Until profiles are
// read and converted, every document is shown as it is: management off, no profile embedded.
#pragma once

#include <string>

class ICMProfile {
public:
    explicit ICMProfile(std::string name) : name_(std::move(name)) {}
    virtual ~ICMProfile() = default;
    const std::string& getName() const { return name_; }

private:
    std::string name_;
};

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
    virtual bool embedProfile() const { return false; }
    // The profile the document is shown in: the one for unmanaged documents here.
    virtual const ICMProfile& getCurrentProfile() const;

private:
    bool enabled_ = false;
    bool proofing_ = false;
    bool do_not_manage_ = true;
};

// The profile of documents that are not colour managed.
const ICMProfile& getCurentDoNotColorManageProfile();

// The colour-management dialogs; there are no profiles to choose yet, so each answers false
// (nothing changed).
bool showColorManagementSettingsDialog();
bool showAssignProfileDialog(CMDocument& document);
bool showConvertToProfileDialog(CMDocument& document);
