/*
 * Checks the values that XPath evaluation works with: printing numbers, converting a result to
 * each of the basic types, and building and sorting node sets. The conversion test reads each
 * result in four ways and compares them with one table row. The set tests build trees by hand or
 * by parsing and add members from them; a set holds pointers, so the tree must outlive it. Sorting
 * depends on numbers placed in the nodes' user data beforehand, which the small document below
 * does itself because no processor runs over it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "framework/xml/XPathValues.h"

using namespace TinyXPath;

TEST(XPathValues, PrintsNumbers) {
    // Numbers are printed with at most six decimals and without trailing zeros or an exponent: 1/3
    // becomes 0.333333, 3.0 loses its point, and 1e-7 rounds to "0" with no minus sign or point
    // left over.
    const struct {
        double value;
        const char* printed;
    } doubles[] = {
        {2.5, "2.5"}, {3.0, "3"}, {0.0, "0"}, {-0.25, "-0.25"}, {100.0, "100"},
        {1e-7, "0"}, {-0.5, "-0.5"}, {1e20, "100000000000000000000"}, {1.0 / 3, "0.333333"},
    };
    for (const auto& d : doubles) {
        std::string out;
        v_assign_double_to_string(out, d.value);
        EXPECT_EQ(out, d.printed) << d.value;
    }
    std::string out;
    v_assign_int_to_string(out, -42);
    EXPECT_EQ(out, "-42");
}

TEST(XPathValues, ConvertsEveryKind) {
    struct row {
        expression_result value;
        bool b;
        int i;
        double d;
        const char* s;
    };
    // Text is read as a number from its front: in " -7x" the space is skipped and reading stops at
    // x, giving -7. Doubles are cut toward zero for an integer, so -2.9 becomes -2. A non-empty
    // string is true even when its number is 0, as with "abc", and NaN is false.
    row rows[] = {
        {expression_result::of_bool(true), true, 1, 1.0, "true"},
        {expression_result::of_bool(false), false, 0, 0.0, "false"},
        {expression_result::of_string("abc"), true, 0, 0.0, "abc"},
        {expression_result::of_string(""), false, 0, 0.0, ""},
        {expression_result::of_string("2.5"), true, 2, 2.5, "2.5"},
        {expression_result::of_string(" -7x"), true, -7, -7.0, " -7x"},
        {expression_result::of_int(7), true, 7, 7.0, "7"},
        {expression_result::of_int(0), false, 0, 0.0, "0"},
        {expression_result::of_double(0.0), false, 0, 0.0, "0"},
        {expression_result::of_double(0.001), true, 0, 0.001, "0.001"},
        {expression_result::of_double(-2.9), true, -2, -2.9, "-2.9"},
        {expression_result::of_double(std::nan("")), false, 0, std::nan(""), "nan"},
        {expression_result(), false, 0, 0.0, ""},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.s);
        EXPECT_EQ(r.value.o_get_bool(), r.b);
        EXPECT_EQ(r.value.i_get_int(), r.i);
        // NaN is unequal to itself, so an equality check could not pass for that row.
        if (std::isnan(r.d))
            EXPECT_TRUE(std::isnan(r.value.d_get_double()));
        else
            EXPECT_EQ(r.value.d_get_double(), r.d);
        EXPECT_EQ(r.value.S_get_string(), r.s);
    }
    // Numbers beyond an int saturate instead of overflowing.
    EXPECT_EQ(expression_result::of_double(1e300).i_get_int(), INT_MAX);
    EXPECT_EQ(expression_result::of_double(-1e300).i_get_int(), INT_MIN);
    EXPECT_EQ(expression_result::of_string("99999999999").i_get_int(), INT_MAX);
    EXPECT_EQ(expression_result().e_get_type(), e_invalid);
    // Even an invalid result gives a usable pointer to an empty set, so callers can ask for its
    // size without a null check.
    EXPECT_EQ(expression_result().nsp_get_node_set()->u_get_nb_node_in_set(), 0u);
}

namespace {

// <a x="1"><b>t</b>tail</a>, numbered in document order as the processor numbers it.
struct small_document {
    small_document() {
        a.SetAttribute("x", "1");
        // InsertEndChild stores a clone of its argument. The text is therefore added to b before b
        // goes into a, and the pointers are then fetched from a; the member b itself is not part
        // of the tree.
        b.InsertEndChild(TiXmlText("t"));
        a.InsertEndChild(b);
        a.InsertEndChild(TiXmlText("tail"));
        element_b = a.FirstChildElement();
        text_t = element_b->FirstChild();
        text_tail = a.LastChild();
        attr_x = a.FirstAttribute();
        // Gives a = 1, x = 2, b = 3, "t" = 4 and "tail" = 5. The increment comes first, so 0 is
        // not used as a number.
        uintptr_t n = 0;
        for (TiXmlBase* base : {static_cast<TiXmlBase*>(&a), static_cast<TiXmlBase*>(attr_x),
                                static_cast<TiXmlBase*>(element_b), static_cast<TiXmlBase*>(text_t),
                                static_cast<TiXmlBase*>(text_tail)})
            base->SetUserData(reinterpret_cast<void*>(++n));
    }
    TiXmlElement a{"a"}, b{"b"};
    TiXmlElement* element_b;
    TiXmlNode* text_t;
    TiXmlNode* text_tail;
    TiXmlAttribute* attr_x;
};

}  // namespace

TEST(XPathValues, NodeSetsKeepOneEntryPerMember) {
    small_document doc;
    node_set s;
    // The same attribute is added twice with different flags. The first entry wins, so member 0 is
    // still marked as an attribute.
    s.v_add_base_in_set(doc.attr_x, true);
    s.v_add_base_in_set(doc.attr_x, false);
    s.v_add_base_in_set(doc.element_b, false);
    s.v_add_base_in_set(doc.element_b, false);
    ASSERT_EQ(s.u_get_nb_node_in_set(), 2u);
    EXPECT_TRUE(s.o_is_attrib(0));
    EXPECT_EQ(s.S_get_value(0), "1");
    EXPECT_EQ(s.i_get_value(0), 1);
    EXPECT_EQ(s.S_get_value(1), "b");
    EXPECT_TRUE(s.o_exist_in_set(doc.element_b));
    EXPECT_FALSE(s.o_exist_in_set(&doc.a));
    // Large sets index their members: still one entry each, in insertion order.
    TiXmlElement many("many");
    // Enough children to take the set past its small size. The set is then filled twice, and the
    // second pass must add nothing, leaving 100 entries and not 200.
    for (int i = 0; i < 100; ++i) many.InsertEndChild(TiXmlElement("c"));
    node_set big;
    for (int pass = 0; pass < 2; ++pass)
        for (TiXmlElement* c = many.FirstChildElement(); c; c = c->NextSiblingElement())
            big.v_add_base_in_set(c, false);
    ASSERT_EQ(big.u_get_nb_node_in_set(), 100u);
    EXPECT_EQ(big.XBp_get_base_in_set(99), many.LastChild());
    // Adding a known member to a copy must change nothing either, so the copy has to recognise the
    // members it took over.
    node_set copy = big;
    copy.v_add_base_in_set(many.FirstChild(), false);
    EXPECT_EQ(copy.u_get_nb_node_in_set(), 100u);
}

TEST(XPathValues, DocumentOrderWithAttributesInTheSet) {
    small_document doc;
    node_set s;
    s.v_add_base_in_set(doc.text_tail, false);
    s.v_add_base_in_set(doc.text_t, false);
    s.v_add_base_in_set(doc.attr_x, true);
    s.v_add_base_in_set(doc.element_b, false);
    s.v_add_base_in_set(&doc.a, false);
    // The texts joined in set order, before sorting.
    EXPECT_EQ(s.S_get_string_value(), "tailt");
    // The attribute was added third, at index 2, and moves to index 1. Its flag has to move with
    // it, which the two checks after the loop confirm.
    s.v_document_sort();
    const TiXmlBase* order[] = {&doc.a, doc.attr_x, doc.element_b, doc.text_t, doc.text_tail};
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(s.XBp_get_base_in_set(i), order[i]) << i;
    EXPECT_TRUE(s.o_is_attrib(1));
    EXPECT_FALSE(s.o_is_attrib(2));

    // A set's string is its first member's in document order: here an element's tag name.
    node_set mixed;
    // The text is added before its parent element, so the expected "b" can come only from ordering
    // the set.
    mixed.v_add_base_in_set(doc.text_t, false);
    mixed.v_add_base_in_set(doc.element_b, false);
    expression_result r = expression_result::of_node_set(mixed);
    EXPECT_EQ(r.S_get_string(), "b");
    EXPECT_EQ(r.nsp_get_node_set()->XBp_get_base_in_set(0), doc.element_b);
}

TEST(XPathValues, BuildersOfTheAxes) {
    // <r><p q="1"><c/><d/></p><c/><s><c/></s></r>
    TiXmlDocument doc;
    doc.Parse("<r><p q=\"1\"><c/><d/></p><c/><s><c/></s></r>");
    const TiXmlElement* r = doc.RootElement();
    const TiXmlElement* p = r->FirstChildElement("p");
    const TiXmlElement* s = r->FirstChildElement("s");
    // Lists a set in its stored order as one string, with "@" before an attribute's value, so the
    // tests below check order as well as content.
    auto names = [](const node_set& set) {
        std::string out;
        for (unsigned i = 0; i < set.u_get_nb_node_in_set(); ++i)
            out += (set.o_is_attrib(i) ? "@" : "") + set.S_get_value(i) + " ";
        return out;
    };
    node_set children;
    children.v_copy_node_children(r);
    EXPECT_EQ(names(children), "p c s ");
    node_set cs;
    cs.v_copy_selected_node_recursive_no_attrib(r, "c");
    EXPECT_EQ(names(cs), "c c c ");
    node_set all;
    // This builder takes the start element and the attributes too, each attribute right after its
    // element; the one above leaves attributes out.
    all.v_copy_selected_node_recursive(r);
    EXPECT_EQ(names(all), "r p @1 c d c s c ");
    node_set prec;
    // Preceding siblings come nearest first, each followed by its descendants in forward order: c,
    // then p with c and d. The parent r is not included.
    prec.v_add_all_prec_node(s, "*");
    EXPECT_EQ(names(prec), "c p c d ");
    node_set foll;
    // Starts at the c inside p. Its sibling d fails the name test, and what remains is the c after
    // p and the one inside s.
    foll.v_add_all_foll_node(p->FirstChildElement("c"), "c");
    EXPECT_EQ(names(foll), "c c ");
}
