// Views: the controls of a window as a tree under its root view. In a window with the
// compositing attribute a view's frame is local to its superview and every view is drawn, parents
// before children, at the window's update by a kEventControlDraw carrying kEventParamCGContextRef:
// a flipped context (origin at the view's top-left, y down) over the window's port, clipped to
// the view and its superviews. Other windows keep drawing into the port as the Control Manager
// does. A view is a control: the calls of Controls.h take it too.
#pragma once

#include "platform/cg/CGGeometry.h"
#include "platform/ui/Controls.h"

typedef ControlRef HIViewRef;
typedef ControlRef HIObjectRef;
typedef CGRect HIRect;

// The class of plain views; classes registered with HIObjectRegisterSubclass make views whose
// events their handler gets.
constexpr const char* kHIViewClassID = "hiview";

// A new view of the class, in no window yet, visible, with an empty frame. The initialisation
// event (class kEventClassHIObject, kind kEventHIObjectInitialize; may be null) is sent to it
// once made; a class handler that fails it fails the creation.
OSStatus HIObjectCreate(const char* classID, EventRef initEvent, HIObjectRef* outObject);

HIViewRef HIViewGetRoot(WindowRef window);
// Adds the view last (in front) among the parent's subviews, taking it from where it was.
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child);
OSStatus HIViewRemoveFromSuperview(HIViewRef view);
HIViewRef HIViewGetSuperview(HIViewRef view);
HIViewRef HIViewGetFirstSubview(HIViewRef view);
HIViewRef HIViewGetNextView(HIViewRef view);

// The frame in the superview's coordinates (the window's, for views of other windows).
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame);
OSStatus HIViewGetFrame(HIViewRef view, HIRect* frame);
OSStatus HIViewGetBounds(HIViewRef view, HIRect* bounds);  // origin 0, the frame's size

OSStatus HIViewSetVisible(HIViewRef view, Boolean visible);
// Visible itself and all its superviews.
Boolean HIViewIsVisible(HIViewRef view);

// Marks the view's visible part for drawing at the window's next update.
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay);
Boolean HIViewGetNeedsDisplay(HIViewRef view);

// A point of one view's coordinates in another's (null: the window's).
OSStatus HIViewConvertPoint(HIPoint* point, HIViewRef from, HIViewRef to);
