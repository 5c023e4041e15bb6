/*
 * Checks the registry of operations, which finds a function by its name together with its exact
 * type. A fixed list of installs goes both into the registry and into a simple vector that is
 * searched from the front, and the two must then agree for combinations of name and type, near
 * misses included. The typed query calls are checked last, on the functions installed before.
 */
#include "commands/legacy/LegacyOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

namespace {

void none() {}
void other() {}
long fixed_value(long v) { return v + 1; }
short short_value(short v) { return short(v * 2); }
void takes_text(unsigned char*) {}

using legacy_operations::AnyFunction;

// Plain functions need no cast and pick this overload over the template. Others are reinterpreted,
// and may only be called after a cast back to their real type, which is why the type is stored
// beside the pointer.
AnyFunction any(void (*f)()) { return f; }
template <typename F>
AnyFunction any(F f) {
    return reinterpret_cast<AnyFunction>(f);
}

// The operations found by name and exact type, against a plain list where the last install of a
// name and type wins. The names are this test's own: other code's operations stay installed.
TEST(LegacyOperations, AnOperationIsFoundByItsNameAndExactType) {
    struct Entry {
        std::string name;
        std::type_index type;
        AnyFunction function;
    };
    const std::type_index plain = typeid(void (*)());
    const std::type_index fixed = typeid(long (*)(long));
    const std::type_index shorts = typeid(short (*)(short));
    const std::type_index text = typeid(void (*)(unsigned char*));
    const std::vector<Entry> installs = {
        {"check_set_max_radius_log", fixed, any(fixed_value)},
        {"check_set_max_radius_log", shorts, any(short_value)},  // same name, another type
        {"check_rgb_respond", plain, any(none)},
        {"check_rgb_respond", plain, any(other)},  // again: replaces
        {"check_", text, any(takes_text)},
        {"check_a_name_well_past_the_short_string_buffer_of_the_library", plain, any(none)},
    };
    std::vector<Entry> reference;
    for (const Entry& e : installs) {
        legacy_operations::install(e.name, e.type, e.function);
        bool replaced = false;
        // An entry with the same name and type is overwritten in place, so the vector never holds
        // two matches and the search order doesn't matter.
        for (Entry& r : reference)
            if (r.name == e.name && r.type == e.type) {
                r.function = e.function;
                replaced = true;
            }
        if (!replaced) reference.push_back(e);
    }
    const auto expected = [&](const std::string& name, std::type_index type) -> AnyFunction {
        for (const Entry& r : reference)
            if (r.name == name && r.type == type) return r.function;
        return nullptr;
    };
    // Besides the installed names, the list has a bare prefix, a trailing space, a capital letter
    // and a name never used, none of which may match.
    const std::vector<std::string> names = {
        "check_set_max_radius_log", "check_rgb_respond", "check_", "check",
        "check_rgb_respond ", "Check_rgb_respond",
        "check_a_name_well_past_the_short_string_buffer_of_the_library", "check_never_installed"};
    for (const std::string& name : names) {
        for (std::type_index type : {plain, fixed, shorts, text})
            EXPECT_EQ(legacy_operations::find(name, type), expected(name, type))
                << name << " " << type.name();
        // installed() asks about the name alone, so an entry of whatever type is enough.
        bool any_type = false;
        for (const Entry& r : reference) any_type = any_type || r.name == name;
        EXPECT_EQ(legacy_operations::installed(name), any_type) << name;
    }
    // The second argument is the answer when nothing is found, and its type is also the return
    // type looked for. The long version gives 41 + 1 and the short one 21 * 2, both 42; with ints
    // no function matches and the fallback 7 comes back.
    EXPECT_EQ(query_operation("check_set_max_radius_log", long(0), long(41)), 42);
    EXPECT_EQ(query_operation("check_set_max_radius_log", short(0), short(21)), 42);
    EXPECT_EQ(query_operation("check_set_max_radius_log", 7, 1), 7);  // no int version
}

}  // namespace
