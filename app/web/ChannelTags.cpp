/*
 * Looks up the address for a tag key in an XML file that is parsed afresh on each call, and hands
 * it out as a C string the caller owns.
 */
#include "app/web/ChannelTags.h"

#include <cstring>

#include "app/contents/ContentsManager.h"
#include "framework/xml/XMLDocument.h"

using Vexlo::Lumivar::XML::Document;
using Vexlo::Lumivar::XML::Node;

std::string CChannelTag::FindTag(const std::string& path, const std::string& key) {
    Document data;
    if (!data.load(path) || !data.top()) return std::string();
    Node& top = *data.top();
    for (Node* tag = top.children.firstOf("tag"); tag; tag = top.children.nextOf("tag")) {
        if (tag->attributes["key"] != key) continue;
        // A match with an empty address does not end the search, so a later tag of the same key
        // can still supply one.
        const std::string url = tag->attributes["url"];
        if (!url.empty()) return url;
    }
    return std::string();
}

void CChannelTag::GetChannelTag(const char* key, char*& url) {
    // Cleared first, so that each early return leaves null and not the caller's old pointer.
    url = nullptr;
    if (!key) return;
    const std::string folder = ContentsManager::GetInstance().GetFolder(1);
    if (folder.empty()) return;
    const std::string found = FindTag(folder + "/Channel Data", key);
    if (found.empty()) return;
    url = new char[found.size() + 1];
    std::memcpy(url, found.c_str(), found.size() + 1);
}
