// Emptying a map of names to objects it owns through bare pointers.
#pragma once

namespace ContainerUtility {

// Deletes every non-null mapped object through its (virtual) destructor, then empties the map.
template <typename Map>
void clearMapContainer(Map& map) {
    for (auto& entry : map) delete entry.second;
    map.clear();
}

}  // namespace ContainerUtility
