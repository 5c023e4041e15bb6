/*
 * Keeps one image portfolio open, together with the item selected in it, and feeds its top-level
 * items to the image list. Opening a portfolio replaces the current one; the list is filled by
 * walking the port's items, and a choice in the list comes back through set_portfolio as a
 * position and a name.
 */
#include "materials/ImagePortfolio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "materials/FloatingItems.h"
#include "palettes/panels/ImageList.h"
#include "platform/core/MacMemory.h"
#include "platform/files/FileReplacement.h"

namespace {

portfolio_port* gPort = nullptr;
attr_pointer gItem = kNullAttr;
UInt8 gItemName[64] = {0};

}  // namespace

portfolio_port* current_image_portfolio() { return gPort; }

bool open_portfolio(const std::string& path) {
    portfolio_port* port = open_port_file(path);
    if (!port) return false;
    // The new port is opened and its type checked before the old one is closed, so a failed open
    // leaves the current portfolio in place.
    if (port->header.file_type != kPortImagePortfolio) {
        close_port_file(port);
        return false;
    }
    close_image_portfolio();
    gPort = port;
    return true;
}

bool open_image_portfolio(const std::string& path) {
    // An empty file is what a crash leaves of one made here and not yet on the disk.
    FSForgetLostInstall(path);
    if (!std::filesystem::exists(path)) {
        FSBeginFreshInstall(path);
        if (!create_port_file(path, kPortImagePortfolio)) return false;
    }
    return open_portfolio(path);
}

std::string current_image_portfolio_folder() {
    if (!gPort) return std::string();
    return std::filesystem::path(gPort->path).parent_path().string();
}

void close_image_portfolio() {
    close_port_file(gPort);
    gPort = nullptr;
    // The selected position refers to the port just closed, so it is cleared with it.
    gItem = kNullAttr;
    gItemName[0] = 0;
}

void set_portfolio(attr_pointer where, ConstStr255Param name) {
    gItem = where;
    // The name is cut to 63 characters to fit the 64-byte buffer; a null name is stored as empty.
    gItemName[0] = name ? std::min<UInt8>(name[0], 63) : 0;
    if (gItemName[0]) std::memcpy(gItemName + 1, name + 1, gItemName[0]);
}

attr_pointer current_portfolio_item() { return gItem; }
const UInt8* current_portfolio_item_name() { return gItemName; }

void fill_image_list(std::vector<std::unique_ptr<CImageListItem>>& items) {
    items.clear();
    portfolio_port* port = gPort;
    if (!port) return;
    SInt32 taken = 0;
    start_attr_traversal(port);
    OSType type = 0;
    attr_pointer at;
    // Only top-level items with an icon count as taken, so the walk may instead end when next_attr
    // returns null.
    while (taken < port->header.items) {
        Handle h = next_attr(port, &type, &at);
        if (!h) break;
        const UInt8* b = reinterpret_cast<const UInt8*>(*h);
        if (item_u32(b, kItemFlags) & kItemTopLevel) {
            if (Handle icon = item_preview_icon(port, b)) {
                auto item = std::make_unique<CImageListItem>();
                item->icon = icon;
                const UInt8 n = std::min<UInt8>(b[kItemName], 63);
                item->key[0] = n;
                std::memcpy(item->key + 1, b + kItemName + 1, n);
                item->tile = at.tile;
                item->offset = at.offset;
                items.push_back(std::move(item));
                ++taken;
            }
        }
        DisposeHandle(h);
    }
}

void install_image_portfolio_list(const ImageListSource& placing) {
    static ImageListSource source{
        fill_image_list,
        [](const CImageListItem& item) {
            set_portfolio(attr_pointer{item.tile, item.offset}, item.key);
        },
    };
    // The source is static because its address is handed on. Filling and selecting stay as set
    // above; only these three callbacks come from the caller.
    source.dropped = placing.dropped;
    source.outline = placing.outline;
    source.placed_in_view = placing.placed_in_view;
    install_image_list_source(&source);
    install_image_list();
}
