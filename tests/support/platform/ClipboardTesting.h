// The system clipboard as another program sees it, for tests: what it lists, what it gives when
// asked, and a picture put there by another program.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// The types (MIME names) the clipboard lists; none without the application object.
std::vector<std::string> TestClipboardFormats();
// The clipboard's data of that type, asked for as another program asks.
bool TestClipboardData(const std::string& type, std::vector<UInt8>& data);
// Another program puts data of that type there (it then owns the clipboard).
void TestPutForeignClipboard(const std::string& type, const std::vector<UInt8>& data);
// Another program puts this text there; `asked` counts how often the clipboard's text is then
// asked of it (each ask a round trip to that program under a window system).
void TestPutForeignClipboardText(const std::string& text, int* asked);
