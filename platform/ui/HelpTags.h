// Help tags: a control's help content is shown in a tag of our own (an overlay window over the
// screen) once the mouse has rested on the control for the tag delay, and goes when the mouse
// leaves the control (or the hot rectangle the tag was shown for). The program can also show
// and hide a tag itself.
#pragma once

#include <string>

#include "platform/cf/CFString.h"
#include "platform/ui/Controls.h"

typedef SInt16 HMTagDisplaySide;
enum : HMTagDisplaySide {
    kHMDefaultSide = 0,
    kHMOutsideTopCenterAligned = 6,
    kHMOutsideBottomLeftAligned = 11,
};
typedef OSType HMContentType;
constexpr HMContentType kHMNoContent = FOUR_CHAR_CODE("none");
constexpr HMContentType kHMCFStringContent = FOUR_CHAR_CODE("cfst");
constexpr HMContentType kHMPascalStrContent = FOUR_CHAR_CODE("pstr");
constexpr SInt32 kMacHelpVersion = 3;
enum { kHMMinimumContentIndex = 0, kHMMaximumContentIndex = 1 };

struct HMHelpContent {
    HMContentType contentType = kHMNoContent;
    CFStringRef tagCFString = nullptr;
    Str255 tagString{};
};
struct HMHelpContentRec {
    SInt32 version = kMacHelpVersion;
    Rect absHotRect{0, 0, 0, 0};  // global; empty: the control's own rectangle
    HMTagDisplaySide tagSide = kHMDefaultSide;
    HMHelpContent content[2];
};

// The control keeps its own copy of the content (strings retained); null content clears it.
OSStatus HMSetControlHelpContent(ControlRef control, const HMHelpContentRec* content);
// The control's content; its strings are the control's (not retained for the caller).
OSStatus HMGetControlHelpContent(ControlRef control, HMHelpContentRec* content);
// The rest before a tag shows, in milliseconds, for the whole program.
OSStatus HMSetTagDelay(SInt32 milliseconds);
OSStatus HMGetTagDelay(SInt32* milliseconds);
// Shows the tag now beside the hot rectangle (global); it goes when the mouse leaves that
// rectangle, or at HMHideTag. A tag with no text shows nothing (paramErr).
OSStatus HMDisplayTag(const HMHelpContentRec* content);
OSStatus HMHideTag();
// Whether tags show at all.
OSStatus HMSetHelpTagsDisplayed(Boolean displayed);
Boolean HMAreHelpTagsDisplayed();

// The tag on the screen now: its text and its window's rectangle (global); false when none.
bool HMShownTag(std::string* text, Rect* bounds);
