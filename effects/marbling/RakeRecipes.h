// Rake recipes: named rake lists with their quality, kept as 'L5RE' resources of the presets
// file (a count and a quality, then each pass as a 42-byte record). The marbling dialog saves
// its list as one and opens one to replace its list; the same list window deletes them. Names
// are stored as keys and listed as display names through the services the application installs.
#pragma once

#include <string>
#include <vector>

#include "effects/marbling/MarbleMap.h"
#include "platform/core/MacTypes.h"

constexpr ResType kRecipeType = FOUR_CHAR_CODE("L5RE");
constexpr size_t kRecipeHead = 4, kRecipePass = 42;

struct RecipeServices {
    // A typed name turned into its key in place (Pascal), and a key's display name.
    void (*to_key)(unsigned char* name) = nullptr;
    void (*display_name)(const unsigned char* key, unsigned char* display) = nullptr;
};
void install_recipe_services(const RecipeServices& services);

// The resource's bytes (in the program's own order) of a list and its quality.
std::vector<UInt8> pack_recipe(const std::vector<MarblePass>& passes, short quality);
// A resource's bytes read back: the count held to what the size holds before any pass is read.
// False when the bytes hold no header.
bool unpack_recipe(const UInt8* data, size_t size, std::vector<MarblePass>* result, short* quality);

// Asks for a name and stores the list (asking before one of that name is replaced).
void save_recipe(const std::vector<MarblePass>& passes, short quality);
// Stores the list under a display name without asking for it; replace false keeps a recipe of
// that name. True when stored.
bool store_recipe(const unsigned char* name, const std::vector<MarblePass>& passes, short quality,
                  bool replace);
// The recipes of the presets file: (key, display name) sorted by display name.
std::vector<std::pair<std::string, std::string>> list_recipes();
// The recipe of that key; false when there is none.
bool load_recipe(const unsigned char* key, std::vector<MarblePass>* result, short* quality);
// Asks (naming the display name) and removes the recipe of that key; true when removed.
bool delete_recipe(const unsigned char* key, const unsigned char* display_name);
// The list window: true with a recipe read into result; false on Cancel, after a deletion or
// when nothing could be read.
bool open_recipe(std::vector<MarblePass>* result, short* quality);
