// Channel tags: named web addresses in the "Channel Data" file of the installation folder, so
// that the welcome screen's online frames can be pointed elsewhere without changing its pages.
// The file's top element holds "tag" elements with a "key" and a "url".
#pragma once

#include <string>

class CChannelTag {
public:
    virtual ~CChannelTag() = default;
    // The address of this tag, or null; the caller frees it with delete[].
    virtual void GetURL(char*& url) { (void)url; }
    // The first tag of that key (exactly) with a non-empty address, as a new copy; null when
    // the file is missing, cannot be read or has no such tag.
    static void GetChannelTag(const char* key, char*& url);
    // The same from a file of the format.
    static std::string FindTag(const std::string& path, const std::string& key);
};

class CLeftChannelTag : public CChannelTag {
public:
    void GetURL(char*& url) override { GetChannelTag("LeftWelcome", url); }
};

class CRightChannelTag : public CChannelTag {
public:
    void GetURL(char*& url) override { GetChannelTag("RightWelcome", url); }
};
