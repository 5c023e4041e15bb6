/*
 * Offers texts to the URL maker with no base URL and checks which become URLs, and that those keep
 * their text unchanged.
 */
#include <gtest/gtest.h>

#include "platform/cf/CFURL.h"

namespace {

TEST(CFURL, OnlyAbsoluteWellFormedURLsAreMade) {
    // The refused rows include spaces, an escape cut short, one without hexadecimal digits, a
    // scheme beginning with a digit, and a raw non-ASCII byte.
    struct Case {
        const char* text;
        bool made;
    } cases[] = {
        {"https://example.org/a?b=c#d", true},
        {"mailto:someone@example.org", true},
        {"file:///tmp/a%20b", true},
        {"not a url", false},
        {"relative/path", false},
        {"http://a b", false},
        {"http://x/%2", false},
        {"http://x/%zz", false},
        {"1http://x", false},
        {"http://caf\xC3\xA9", false},
        {"", false},
    };
    for (const auto& c : cases) {
        CFStringRef s = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithString(nullptr, s, nullptr);
        EXPECT_EQ(url != nullptr, c.made) << c.text;
        if (url) {
            EXPECT_EQ(CFStringCompare(CFURLGetString(url), s, 0), kCFCompareEqualTo);
        }
        CFRelease(url);
        CFRelease(s);
    }
}

}  // namespace
