// A document's colour-management record: the profile it is shown in, the transform the window
// drawing applies (display, or proof while proofing) and the record's switches. Until a file or
// a command gives a document a profile, it is not colour managed and shown as it is. A profile a
// file brought is kept as its bytes, with the switch that embeds it again when it is saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "color/management/ColorProfiles.h"

class CMDocument {
public:
    CMDocument();
    virtual ~CMDocument();
    CMDocument(const CMDocument&) = delete;
    CMDocument& operator=(const CMDocument&) = delete;

    // Whether the record changed the document when it was attached (a profile converted or
    // assigned); the document's changed flag follows it.
    virtual bool changed() { return changed_; }
    void markChanged() { changed_ = true; }
    // While off, the window shows the pixels without a transform; off also ends proofing.
    virtual bool enabled() const { return enabled_; }
    virtual void enabled(bool on);
    // Proofing shows the document through the proofing profile; on also turns management on.
    virtual bool proofing() const { return proofing_; }
    virtual void proofing(bool on);
    // An unmanaged document is shown in the profile of unmanaged documents.
    virtual bool doNotColorManage() const { return do_not_manage_; }
    virtual void doNotColorManage(bool on);
    // The switch telling whether saved files carry the document's profile.
    virtual bool& embedProfile() { return embed_profile_; }
    bool embedProfile() const { return embed_profile_; }
    // The bytes of the profile the document is shown in, as a file keeps them (those it came
    // with when it came from bytes): with no buffer their size, else copied into it; the size
    // either way (0: none).
    virtual unsigned long getProfileContent(unsigned char* buffer, unsigned long size) const;
    // The bytes of a profile read from a file, kept until the opening decision takes or
    // replaces them (empty: none).
    void setProfileContent(const unsigned char* data, unsigned long size);
    const std::vector<unsigned char>& profileBytes() const { return profile_bytes_; }
    // The profile the document is shown in.
    virtual const ICMProfile& getCurrentProfile() const;
    // Opens the document's profile from a file or from bytes, manages the document in it and
    // builds its transform again; a profile that does not open leaves the document without a
    // transform (shown as it is).
    virtual const ICMProfile& setProfile(const std::wstring& path);
    virtual const ICMProfile& setProfile(const unsigned char* data, size_t length);
    // The transform the window applies, built when first asked for after a change and kept.
    virtual const ICMTransform& getCurrentTransform();
    // Builds the display or proof transform now, with the settings as they are.
    virtual bool rebuildTransform();

    // What the document is shown in, kept before a command changes it: exchanged with the
    // record's own, undo and redo each bring the other back.
    struct ProfileState {
        ICMProfile profile;
        std::vector<unsigned char> bytes;
        bool doNotManage = true;
        bool enabled = false;
    };
    ProfileState profileState() const;
    void exchangeProfileState(ProfileState& state);

private:
    bool enabled_ = false;
    bool proofing_ = false;
    bool do_not_manage_ = true;
    bool embed_profile_ = false;
    bool stale_ = true;
    bool changed_ = false;
    ICMProfile profile_;
    std::unique_ptr<ICMTransform> transform_;
    std::vector<unsigned char> profile_bytes_;
};

// The profile of documents that are not colour managed.
const ICMProfile& getCurentDoNotColorManageProfile();

// Runs the colour-management settings (color/management/CMSettings.h).
bool showColorManagementSettingsDialog();
