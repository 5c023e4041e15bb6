// Test hook of the application: the window system's requests to end the program.
#pragma once

// Offers a request as the window system would: kind 0 a main window's close button, 1 the
// application's quit. True when it was granted; false without a running application.
bool PlatformTestQuitRequest(int kind);
