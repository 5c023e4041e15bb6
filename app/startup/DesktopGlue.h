// The few desktop services the shell calls by their own names: the application object and its
// delegate (what a desktop quit request is answered with), release pools (nothing to pool
// here), the user's Boolean defaults, the drop-down button's gradient, and the script runner,
// which has no scripting component to run on.
#pragma once

#include <string>

#include "platform/cg/CGContext.h"
#include "platform/cg/CGGeometry.h"

// Installs the delegate as the answerer of the window system's quit requests.
void initializeNSApplication();
void terminateNSApplication();
// Release pools: there is nothing to pool, so a pool is a token and releasing it does nothing.
void* InitializeAutoreleasePool();
void TerminateAutoreleasePool(void* pool);

struct ApplicationDelegate {
    // 1 to end now, 0 to cancel: through the quit check, can_quit left clear when refused (a
    // movie playing, a document the user would not close).
    static int applicationShouldTerminate();
    static void applicationWillTerminate();
};

// The user's Boolean defaults (the update checker's setting, the tables' "enable-key").
bool SetUserDefault(const char* key, bool value);
bool GetUserDefault(const char* key);

// The two colours of the drop-down button's vertical gradient, derived from one colour: the
// dark one at the rectangle's least y, the light one at its greatest.
struct DropDownColours {
    CGFloat light[4];
    CGFloat dark[4];
};
DropDownColours drop_down_gradient_colours(CGFloat red, CGFloat green, CGFloat blue);
void DrawGradientInRect(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGRect rect);

// There is no script component: both answer -50 (the component cannot be opened), run nothing
// and leave the result as it was.
long LowRunAppleScript(const char* script, void* result);
long SimpleRunAppleScript(const char* script, std::string* result);
