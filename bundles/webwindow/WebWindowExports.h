// The C functions the web-window bundle exports, as the program binds them by name. The
// bundle lays out local pages and draws them in one of the program's own windows; page scripts
// run in an engine that reaches only the page's own elements, and nothing is fetched.
#pragma once

#include "platform/core/MacTypes.h"

extern "C" {

typedef void (*WebURLCallback)(const char* url);
typedef void (*WebReachabilityCallback)(Boolean reachable, void* context);

// The error OpenWebWindow gives when the bundle's own files cannot be found.
enum { kWebWindowBundleMissing = -10960 };

typedef long (*InitializeProc)();
typedef OSStatus (*OpenWebWindowProc)(void** window, void** webView, const char* url, short top,
                                      short left, short bottom, short right, Boolean scrolls,
                                      Boolean bordered);
typedef void (*NavigateWebWindowProc)(void* window, const char* url, Boolean scrolls);
typedef void (*RefreshWebWindowProc)(void* window);
typedef void (*DestroyWebWindowProc)(void* window);
typedef void (*RunJavaScriptProc)(const char* script, void* window);
typedef void (*AddOptionToSelectProc)(void* window, const char* element, const char* option);
typedef void (*SetCheckboxValueProc)(void* window, const char* element, Boolean checked);
typedef void (*SetFrameLoadCallbackProc)(void* window, WebURLCallback callback);
typedef void (*SetupLumivarURLCallbackProc)(WebURLCallback callback);
typedef Boolean (*UnsolicitedConnectionAllowedProc)(const char* host,
                                                    WebReachabilityCallback callback,
                                                    Boolean* pending, void* context);
typedef void (*SharePagePictureProc)(const char* path, const UInt32* argb, int width, int height);
typedef void (*SetWebWindowBoundsProc)(void* window, short top, short left, short bottom,
                                       short right);
// The web view's place within its window, in the window's content coordinates.
typedef void (*SetWebViewBoundsProc)(void* webView, short top, short left, short bottom,
                                     short right);
}
