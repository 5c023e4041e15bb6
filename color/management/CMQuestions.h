// The questions asked while a file is read: an RGB file's profile is missing, or it differs from
// the default one; an image placed carries another profile than the document's; a CMYK image's
// profile and the RGB one it becomes. Each is a dialog whose record lives while it is asked; the
// first three answer a ProfileChoice (color/management/CMOpening.h), the choice picked or a
// cancel.
#pragma once

#include <string>
#include <vector>

#include "color/management/ColorProfiles.h"
#include "framework/data/DataSource.h"

// The record of one question; its sources are named "Dialog-" kind "-" and their part.
class ProfileQuestionData : public Vexlo::Lumivar::Framework::IDataListener {
public:
    // kind: "MissingProfile" or "ProfileMismatch".
    ProfileQuestionData(const std::string& kind, const std::wstring& info,
                        const std::wstring& byDefault, const std::wstring& embedded);
    ~ProfileQuestionData() override;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;

    Source<std::wstring> info;
    Source<std::wstring> embeddedCaption;
    Source<std::vector<std::wstring>> profiles;
    Source<std::wstring> selected;
    Source<std::wstring> defaultCaption;
    Source<std::wstring>
        choice;  // "EmbeddedProfile", "DefaultProfile", "SelectedProfile", "NoProfile"
    std::wstring initialSelection;
    // Whether picking another profile in the list picks "SelectedProfile" (the missing question).
    bool selectionPicks = false;

    // The answer OK gives with the choice made (the chosen name filled for a chosen profile).
    short answer(std::wstring& chosen) const;
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource* source) override;
};

// The question asked when an image placed carries a profile named apart from the document's.
class PlaceMismatchData {
public:
    PlaceMismatchData(const std::wstring& image, const std::wstring& document);

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;

    Source<std::wstring> imageCaption;
    Source<std::wstring> documentCaption;
    Source<std::wstring> choice;  // "DocumentProfile", "ImageProfile" or "NoProfile"

    short answer() const;
};

// The CMYK question's record: the RGB profiles the image may become and the CMYK profiles that
// may describe it, the defaults labelled as such and the image's own profile (kept open by
// the caller, listed under the empty path) offered first.
class ConvertFromCMYKData {
public:
    ConvertFromCMYKData(const std::wstring& document, const std::wstring& embedded);

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;
    using Names = std::vector<std::wstring>;

    Source<std::wstring> info;
    Source<Names> rgbList;
    Source<std::wstring> rgb;
    Source<Names> cmykList;
    Source<std::wstring> cmyk;
    ProfileMap rgbProfiles, cmykProfiles;

    // OK: the RGB profile opened from the pick (left closed when it has no path), the CMYK one
    // opened from its pick unless that is the image's own.
    void apply(ICMProfile& cmykProfile, ICMProfile& rgbProfile) const;
};

// The questions as the opening decision asks them; a layout that cannot be loaded cancels.
short showMissingProfileDialog(const std::wstring& file, std::wstring& chosen);
short showProfileMismatchDialog(const std::wstring& file, const std::wstring& embedded,
                                const std::wstring& byDefault, std::wstring& chosen);
short showPlaceProfileMismatchDialog(const std::wstring& image, const std::wstring& document);
// False when cancelled or when its layout cannot be loaded (the image is not read).
bool getCMYKConvertProfiles(const std::wstring& document, bool embedded, ICMProfile& cmyk,
                            ICMProfile& rgb);
// Installs them as the opening decision's and the CMYK reading's questions.
void install_profile_question_dialogs();
