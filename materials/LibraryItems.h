// Copying, renaming and removing single items of a library, by name, in each storage form: a
// resource-file item with its companion records (found by its name or by its id), a script of
// a script file, a top-level item of a portfolio container. A copy over an item of the same
// name writes the new item first and removes the old one only after, so that a copy that fails
// leaves the old item in place.
#pragma once

#include "platform/core/MacTypes.h"

struct scr_file;

// Resource form. `kind` decides the companions and `type` is the item record's type.
// True when the item was copied (replacing one of that name in the destination).
bool copy_item(short source, short destination, short kind, OSType type, ConstStr255Param name);
// The next free id for a multi-record item in the current resource file: above every id of
// both types, from 1 for looks ("BLKS") and from 0 otherwise.
short high_water_mark(OSType first, OSType second);
// True when the item and its companions are gone (an item not there leaves the file as it
// is); false when the removal is refused (the settings file's default gradient, a file that
// cannot be written).
bool delete_item(short file, short kind, OSType type, ConstStr255Param name);
// True when the item record was renamed; its companions found by name follow. False when it
// is missing or the new name is another item's already.
bool change_item_name(short file, short kind, OSType type, ConstStr255Param old_name,
                      ConstStr255Param new_name);
bool rename_resource(OSType type, ConstStr255Param old_name, ConstStr255Param new_name);

// Script files. The copy gives the source script's index, negative when it is not there or the
// copy could not be written whole (the destination then stays as it was).
short sc_copy_item(scr_file* source, scr_file* destination, ConstStr255Param name);
bool change_data_sc_item_name(scr_file* file, ConstStr255Param old_name, ConstStr255Param new_name);
bool sc_delete_item(scr_file* file, ConstStr255Param name);

// Portfolio containers: top-level items by name. The copy takes the item from the source, else
// from the second source when given, with its previews, paths, children and tiles, and replaces
// one of that name in the destination only once it is whole (stop alert 246 when the
// destination has no room; nothing of the copy is left then). False without a writable
// destination or a whole source item. The rename refuses a name another item has, or one over
// 63 bytes.
struct portfolio_port;
bool pf_copy_item(portfolio_port* source, portfolio_port* second, portfolio_port* destination,
                  ConstStr255Param name);
bool change_data_pf_item_name(portfolio_port* port, ConstStr255Param old_name,
                              ConstStr255Param new_name);
