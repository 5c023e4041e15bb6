/*
 * Runs XPath expressions over small in-memory documents and compares the type, the text and the
 * error kind of what comes back. Most tests walk a table: a new processor is built over a source
 * element for each row, its result is computed, and the error is read after that call because
 * evaluation is what sets it. The parsed document owns the nodes that results point to, so it is
 * declared before the processors and outlives them. Later tests check that evaluation leaves the
 * tree's links alone, that sets sort in document order even after the tree changes, and that
 * attribute filters match a longer spelling of the same test.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/xml/XPathProcessor.h"

using namespace TinyXPath;

namespace {

// Owns the document for the length of a test. Processors and node sets hold pointers into doc, so
// an object of this type must outlive them. A parse error is reported with the text but does not
// stop the test, so look for that message first when later checks fail as well.
struct parsed {
    explicit parsed(const char* text) {
        doc.Parse(text);
        EXPECT_FALSE(doc.Error()) << text;
    }
    const TiXmlElement* root() const { return doc.RootElement(); }
    TiXmlDocument doc;
};

// The second name holds a space and its value a decimal point, which the quoting and the integer
// arithmetic cases depend on.
const char* const kPreferences =
    "<preferences><datasource name=\"size\">12</datasource>"
    "<datasource name=\"brush size\">3.5</datasource>"
    "<datasource name=\"flag\">true</datasource></preferences>";

// The root has four element children: item, other, item, item. The second item is therefore the
// third child, which lets the position cases tell counting by name from counting all siblings.
// Adding or moving a child changes most of the expected counts.
const char* const kItems =
    "<r n=\"4\"><item>1</item><other k=\"v\"/><item>2</item><item x=\"a\" y=\"b\">3</item></r>";

// One table row. The string is the result after conversion to text, so an integer 3 is expected as
// "3" and an element as its tag name.
struct expected {
    const char* expression;
    result_type type;
    const char* string;
};

// Evaluates each row with its own processor, so no state carries over between rows. The checks do
// not stop the loop: one run reports all failing rows, named by their expression.
void expect_results(const TiXmlNode* source, const expected* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const expected& c = cases[i];
        xpath_processor p(source, c.expression);
        expression_result r = p.er_compute_xpath();
        EXPECT_EQ(p.e_get_error(), e_no_error) << c.expression;
        EXPECT_EQ(r.e_get_type(), c.type) << c.expression;
        EXPECT_EQ(r.S_get_string(), c.string) << c.expression;
    }
}

}  // namespace

TEST(XPathProcessor, ReadsTheStorePaths) {
    parsed d(kPreferences);
    // A set converts to text through its first member, so the path to all three names gives
    // "size", and an element gives its tag name. The type of the right operand decides the last
    // two rows: 3.5 * 2 is worked as 3 * 2 = 6, while 3.5 * 2.0 stays a double and prints as "7"
    // without a point.
    const expected cases[] = {
        {"/preferences/datasource[@name='size']/text()", e_node_set, "12"},
        {"/preferences/datasource[@name='brush size']/text()", e_node_set, "3.5"},
        {"/preferences/datasource[@name='other']/text()", e_node_set, ""},
        {"/preferences", e_node_set, "preferences"},
        {"/preferences/datasource[2]/@name", e_node_set, "brush size"},
        {"/preferences/datasource/@name", e_node_set, "size"},
        {"count(/preferences/datasource)", e_int, "3"},
        // A relative path starts at the source element.
        {"datasource[3]/text()", e_node_set, "true"},
        {"count(//datasource)", e_int, "3"},
        // Integer arithmetic on a text holding a point reads its integer part.
        {"/preferences/datasource[@name='brush size']/text() * 2", e_int, "6"},
        {"/preferences/datasource[@name='brush size']/text() * 2.0", e_double, "7"},
    };
    expect_results(d.root(), cases, std::size(cases));

    // A path that selects nothing is a valid, empty result and not an error: the text is empty and
    // the count is 0.
    xpath_processor missing(d.root(), "/preferences/datasource[@name='other']/text()");
    EXPECT_EQ(missing.S_compute_xpath(), "");
    EXPECT_EQ(missing.u_compute_xpath_node_set(), 0u);
    xpath_processor found(d.root(), "/preferences/datasource[@name='size']/text()");
    // The selected text "12" is converted to a number by this call.
    EXPECT_EQ(found.i_compute_xpath(), 12);
    // Each compute call decodes and evaluates again, with the same result.
    EXPECT_EQ(found.u_compute_xpath_node_set(), 1u);
    EXPECT_EQ(found.S_compute_xpath(), "12");
}

// The two accessors are split by kind: asking for a node where the member is an attribute, or the
// reverse, gives null, as does an index past the end. The set is computed before its members are
// read.
TEST(XPathProcessor, MembersOfTheResult) {
    parsed d("<a><b x=\"1\" y=\"2\"/><b x=\"3\"/></a>");
    xpath_processor attributes(d.root(), "/a/b/@x");
    // Stops the test on a wrong size, since a line below dereferences member 1.
    ASSERT_EQ(attributes.u_compute_xpath_node_set(), 2u);
    ASSERT_NE(attributes.XAp_get_xpath_attribute(0), nullptr);
    EXPECT_STREQ(attributes.XAp_get_xpath_attribute(1)->Value(), "3");
    EXPECT_EQ(attributes.XNp_get_xpath_node(0), nullptr);
    EXPECT_EQ(attributes.XAp_get_xpath_attribute(2), nullptr);
    xpath_processor nodes(d.root(), "/a/b");
    ASSERT_EQ(nodes.u_compute_xpath_node_set(), 2u);
    EXPECT_EQ(nodes.XNp_get_xpath_node(1), d.root()->LastChild());
    EXPECT_EQ(nodes.XAp_get_xpath_attribute(0), nullptr);
    // A number has no members, so its set size is 0 and a member read gives null instead of
    // failing.
    xpath_processor number(d.root(), "count(/a/b)");
    EXPECT_EQ(number.u_compute_xpath_node_set(), 0u);
    EXPECT_EQ(number.XNp_get_xpath_node(0), nullptr);
}

TEST(XPathProcessor, StepsAxesAndPredicatesByPosition) {
    parsed d(kItems);
    // Worked on the children item, other, item, item: item[2] is the third child with text "2",
    // while *[2] is other. The items have positions 1 to 3 but last() is 4, so item[last()] keeps
    // none and *[last()] keeps the final item. A position of 2.9 is cut to 2. In (/r/item)[2] the
    // second sibling is other, which is not in the set, so the count is 0. The axis names have a
    // space before "::" because the lexer takes a colon into a name.
    const expected cases[] = {
        {"/r/item[2]/text()", e_node_set, "2"},
        // Positions count same-named siblings after a name test, all siblings after "*".
        {"name(/r/*[2])", e_string, "other"},
        {"/r/item[position() = 2]/text()", e_node_set, "2"},
        {"/r/item[2.9]/text()", e_node_set, "2"},
        // last() is the number of all siblings, so it never matches the last of fewer names.
        {"count(/r/item[last()])", e_int, "0"},
        {"name(/r/*[last()])", e_string, "item"},
        {"/r/item[@x = 'a']/text()", e_node_set, "3"},
        {"/r/item[text() = '2']/text()", e_node_set, "2"},
        {"count(/r/item[@x][@y])", e_int, "1"},
        {"/r/item[2]/following-sibling ::item/text()", e_node_set, "3"},
        {"count(/r/item[3]/preceding-sibling ::*)", e_int, "3"},
        {"name(/r/item[3]/preceding-sibling ::*)", e_string, "item"},
        {"count(/r/item[1]/ancestor ::*)", e_int, "1"},
        {"count(/r/item[1]/ancestor-or-self ::*)", e_int, "2"},
        {"count(/r/descendant ::item)", e_int, "3"},
        {"count(/r/descendant-or-self ::*)", e_int, "5"},
        {"count(/r/item[1]/following ::*)", e_int, "3"},
        {"count(/r/item[1]/self ::item)", e_int, "1"},
        {"count(/r/other/parent ::r)", e_int, "1"},
        {"count(/r/@*)", e_int, "1"},
        {"count(/r/attribute ::n)", e_int, "1"},
        {"count(/r/node())", e_int, "4"},
        {"count(/r/item/text())", e_int, "3"},
        {"count(/r/item/comment())", e_int, "0"},
        {"count(/r/item/namespace ::*)", e_int, "0"},
        // The source's parent is no element of the document.
        {"count(/r/..)", e_int, "0"},
        {"count(parent ::*)", e_int, "0"},
        {"count(.)", e_int, "1"},
        {"count(/r//item)", e_int, "3"},
        {"count(/r/item | /r/other)", e_int, "4"},
        // A filter's predicate also counts places among all siblings.
        {"count((/r/item)[1])", e_int, "1"},
        {"count((/r/item)[2])", e_int, "0"},
        {"count((/r)/item)", e_int, "3"},
        {"/r/item[2] = 'item'", e_bool, "true"},
        // Keywords cannot be element names, and a name holding a colon is compared whole.
        {"count(/r/a:b)", e_int, "0"},
        {"last()", e_int, "1"},
        {"position()", e_int, "1"},
    };
    expect_results(d.root(), cases, std::size(cases));
}

TEST(XPathProcessor, Arithmetic) {
    parsed d(kItems);
    // The operands choose the type: two integers stay e_int, one double makes e_double, and div
    // gives e_double even for 6 div 2. Operands of mod lose their fraction first, so 7.5 mod 2 is
    // 7 mod 2 = 1, not 1.5. Subtraction groups from the left: (1 - 2) - 3 = -4. In the row with
    // mod -1, mod binds tighter than minus, so it is -2147483647 - 0. Text that holds no number
    // counts as 0, hence floor('x').
    const expected cases[] = {
        {"7 div 2", e_double, "3.5"},
        {"6 div 2", e_double, "3"},
        {"7 mod 2", e_int, "1"},
        {"-7 mod 2", e_int, "-1"},
        {"7.5 mod 2", e_double, "1"},
        {"2 * 3", e_int, "6"},
        {"2 * 1.5", e_double, "3"},
        {"2 + 3.0", e_double, "5"},
        {"1 - 2 - 3", e_int, "-4"},
        {"10 - 2 + 3", e_int, "11"},
        {"- - 4", e_int, "4"},
        {"-2.5", e_double, "-2.5"},
        {"-'3'", e_int, "-3"},
        {"(1 + 2) * 3", e_int, "9"},
        {"'4' + true()", e_int, "5"},
        // Integers keep 32 bits, wrapping rather than overflowing.
        {"2147483647 + 1", e_int, "-2147483648"},
        {"-2147483647 - 1 mod -1", e_int, "-2147483647"},
        {"sum(/r/item/text())", e_int, "6"},
        {"ceiling(2.1)", e_int, "3"},
        {"floor(-2.1)", e_int, "-3"},
        {"ceiling(true())", e_int, "1"},
        {"floor('x')", e_int, "0"},
    };
    expect_results(d.root(), cases, std::size(cases));
    // The sum over kItems is the integer 1 + 2 + 3 = 6; one value with a fraction turns the sum
    // into a double, 1.5 + 2 = 3.5.
    parsed sums("<s><v>1.5</v><v>2</v></s>");
    const expected doubles[] = {{"sum(/s/v/text())", e_double, "3.5"}};
    expect_results(sums.root(), doubles, std::size(doubles));
}

TEST(XPathProcessor, ComparisonsOfEveryKindPair) {
    parsed d(kItems);
    // Pairs of unlike kinds are converted before comparing. Against a boolean, a set counts as
    // true when it has members and a string when it is not empty. A set equals a number if one
    // member does as an integer, so 3.7 is cut to 3 and matches the text "3". Ordering '2.5'
    // against the integer 2 reads the text as 2, and 2 > 2 is false. '10' > '9' holds because both
    // are compared as numbers; as text, "10" would sort before "9".
    const struct {
        const char* expression;
        bool holds;
    } cases[] = {
        {"'3' = 3.0", true},
        {"'abc' = 'abc'", true},
        {"'abc' != 'abd'", true},
        {"true() = 1", true},
        {"false() = ''", true},
        {"true() = 'x'", true},
        {"1 = 1.0", true},
        {"2 = '2.0'", true},
        {"/r/item/text() = '2'", true},
        {"/r/item/text() = 3", true},
        {"/r/item/text() = 3.7", true},
        {"/r/item/text() = 4", false},
        {"'2' = /r/item/text()", true},
        {"/r/item = true()", true},
        {"/r/nothing = false()", true},
        // "!=" is the negation of "=", also for sets.
        {"/r/item/text() != '2'", false},
        {"/r/item/text() = /r/item[3]/text()", true},
        {"/r/item/@x = /r/other/@k", false},
        {"'10' > '9'", true},
        {"2.5 > 2", true},
        {"'2.5' > 2", false},
        {"1 <= 1", true},
        {"1 >= 2", false},
        {"1 < 2", true},
        {"/r/item[3]/text() > 2", true},
        {"1 and 0", false},
        {"0 or 'x'", true},
        {"not(/r/nothing)", true},
    };
    for (const auto& c : cases) {
        xpath_processor p(d.root(), c.expression);
        expression_result r = p.er_compute_xpath();
        // The type is checked apart from the value, since an integer 0 would also convert to false
        // and hide a wrong result kind.
        EXPECT_EQ(r.e_get_type(), e_bool) << c.expression;
        EXPECT_EQ(r.o_get_bool(), c.holds) << c.expression;
    }
}

TEST(XPathProcessor, StringAndNodeSetFunctions) {
    parsed d(kItems);
    // Positions in substring start at 1 and the length is clipped: from 5 with length 10, "hello"
    // gives "o". A start of 0 or past the end, or a negative length, gives empty text without an
    // error. string-length counts bytes, so the two-byte letter makes 6 and not 5; its escape ends
    // at the l, which is no hexadecimal digit. count(3) is 0 because a number has no members,
    // whereas count() with no argument is an error.
    const expected cases[] = {
        {"concat('a', 'b', 1, 2.5)", e_string, "ab12.5"},
        {"contains('abc', 'bc')", e_bool, "true"},
        {"contains('abc', '')", e_bool, "true"},
        {"starts-with('abc', 'ab')", e_bool, "true"},
        {"starts-with('abc', 'b')", e_bool, "false"},
        {"string-length('h\xC3\xA9llo')", e_int, "6"},
        {"normalize-space('  a \t  b  ')", e_string, "a b"},
        {"substring('hello', 2)", e_string, "ello"},
        {"substring('hello', 2, 3)", e_string, "ell"},
        {"substring('hello', 5, 10)", e_string, "o"},
        {"substring('hello', 0)", e_string, ""},
        {"substring('hello', 6)", e_string, ""},
        {"substring('hello', 2, -1)", e_string, ""},
        {"count(3)", e_int, "0"},
        {"name(/r/item/@x)", e_string, "x"},
        {"name(/r/nothing)", e_string, ""},
        {"true()", e_bool, "true"},
        {"text()", e_string, ""},
        {"/r/item[3]/text()", e_node_set, "3"},
    };
    expect_results(d.root(), cases, std::size(cases));
}

TEST(XPathProcessor, ErrorsEndAsInvalidResults) {
    parsed d(kItems);
    // The kind tells where evaluation failed: text that does not parse is a syntax error, while an
    // unknown function, a wrong argument count or type, or a division by zero is an execution
    // error. A divisor as small as 0.0000001 is treated like zero. A second "or" in a row is not
    // accepted by the grammar. The bare "/" fails with its own kind, yet inside count() it becomes
    // an execution error.
    const struct {
        const char* expression;
        xpath_error_kind kind;
    } cases[] = {
        {"[", e_error_syntax},
        {"", e_error_syntax},
        {"'abc", e_error_syntax},
        {"a or b or c", e_error_syntax},
        {"/", e_error_stack},
        {"1 div 0", e_error_execution},
        {"1 div 0.0000001", e_error_execution},
        {"5 mod 0", e_error_execution},
        {"$x", e_error_execution},
        {"unknown()", e_error_execution},
        {"ceiling()", e_error_execution},
        {"count()", e_error_execution},
        {"substring('a')", e_error_execution},
        {"sum(1)", e_error_execution},
        {"true(1)", e_error_execution},
        {"/r | 1", e_error_execution},
        {"/r/processing-instruction()", e_error_execution},
        // The lexer keeps the colon in the name, so a prefixed star is no name test.
        {"count(/r/a:*)", e_error_syntax},
        {"count(/)", e_error_execution},
    };
    for (const auto& c : cases) {
        xpath_processor p(d.root(), c.expression);
        expression_result r = p.er_compute_xpath();
        EXPECT_EQ(p.e_get_error(), c.kind) << c.expression;
        EXPECT_EQ(r.e_get_type(), e_invalid) << c.expression;
        // The typed calls evaluate the expression again and fall back to the empty value of their
        // type, so a caller that ignores the error sees "", 0, false or no members.
        EXPECT_EQ(p.S_compute_xpath(), "") << c.expression;
        EXPECT_EQ(p.i_compute_xpath(), 0) << c.expression;
        EXPECT_FALSE(p.o_compute_xpath()) << c.expression;
        EXPECT_EQ(p.u_compute_xpath_node_set(), 0u) << c.expression;
    }
    // Builds count(count(...1...)) nested 400 deep. The text is well formed, so the failure must
    // be reported as overflow and not as a syntax error. Lowering 400 may bring it under the
    // processor's limit and make the check fail.
    std::string deep;
    for (int i = 0; i < 400; ++i) deep += "count(";
    deep += "1";
    for (int i = 0; i < 400; ++i) deep += ")";
    xpath_processor overflow(d.root(), deep.c_str());
    overflow.er_compute_xpath();
    EXPECT_EQ(overflow.e_get_error(), e_error_overflow);
    // A null source is accepted at construction and is reported as an execution error once a
    // result is computed.
    xpath_processor no_source(nullptr, "/r");
    EXPECT_EQ(no_source.er_compute_xpath().e_get_type(), e_invalid);
    EXPECT_EQ(no_source.e_get_error(), e_error_execution);
}

TEST(XPathProcessor, LeftOverTokensSelectNothing) {
    // A name holding an apostrophe breaks its predicate; what is left is refused, so the path
    // no longer reads as every datasource.
    parsed d(kPreferences);
    // The apostrophe closes the literal after "it", so the predicate begins as @name='it' and is
    // followed by a stray s that fits nowhere.
    xpath_processor broken(d.root(), "/preferences/datasource[@name='it's']/text()");
    EXPECT_EQ(broken.u_compute_xpath_node_set(), 0u);
    EXPECT_EQ(broken.e_get_error(), e_error_syntax);
    EXPECT_EQ(broken.S_compute_xpath(), "");
    // The store's own paths parse whole.
    const char* store_paths[] = {
        "/preferences/datasource[@name='x']/text()", "/preset-control/preset[@name='x']",
        "/preset-control/preset/@name", "/preferences/datasource/@name", "/preferences[1]",
        "/preferences/datasource[@name='brush size']/text()",
    };
    // Two of the paths start at preset-control, which this document lacks. That does not matter,
    // because an empty selection is no error and the loop checks the error alone.
    for (const char* path : store_paths) {
        xpath_processor p(d.root(), path);
        p.er_compute_xpath();
        EXPECT_EQ(p.e_get_error(), e_no_error) << path;
    }
}

TEST(XPathProcessor, LeavesTheDocumentAsItWas) {
    parsed d("<a><b/><c><d/></c><e/></a>");
    // The middle child is chosen because it has a parent and a sibling on both sides, so a link
    // changed by the processor would show in one of the checks below.
    const TiXmlElement* c = d.root()->FirstChildElement("c");
    // The last three expressions fail at different stages, which covers leaving the tree intact on
    // the error paths too.
    for (const char* e : {"count(following-sibling ::*)", "count(..)", "name(d)", "[", "/",
                          "1 div 0"}) {
        xpath_processor p(c, e);
        p.er_compute_xpath();
        EXPECT_EQ(c->Parent(), d.root()) << e;
        EXPECT_EQ(c->PreviousSibling(), d.root()->FirstChild()) << e;
        EXPECT_EQ(c->NextSibling(), d.root()->LastChild()) << e;
        EXPECT_EQ(d.root()->Parent(), &d.doc) << e;
    }
    // Over an inner element, the element is all the processor sees.
    xpath_processor siblings(c, "count(following-sibling ::*) + count(/c/d) * 10");
    // No sibling is visible, so the sum is 0 + 1 * 10 = 10. If the processor saw past c, the
    // following e would make it 11.
    EXPECT_EQ(siblings.i_compute_xpath(), 10);
    xpath_processor name(c, "name(/*)");
    EXPECT_EQ(name.S_compute_xpath(), "c");
    // The document's own names run from a to e, so the word "root" in the printed text could come
    // only from something added to the tree.
    TiXmlPrinter printer;
    d.doc.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()).find("root"), std::string::npos);
}

TEST(XPathProcessor, DocumentOrderOfAMixedResult) {
    parsed d("<a z=\"9\"><b x=\"1\"/><c/></a>");
    // The union lists its right operand first; the string is the first in document order.
    xpath_processor p(d.root(), "/a/c | /a/b/@x | /a/b");
    ASSERT_EQ(p.u_compute_xpath_node_set(), 3u);
    expression_result r = p.er_compute_xpath();
    EXPECT_EQ(r.S_get_string(), "b");
    // This refers to the set held inside r, so r must stay alive while s is read. An attribute
    // comes after its own element and before the next one, and it gives its value while an element
    // gives its tag name: b, 1, c.
    const node_set& s = *r.nsp_get_node_set();
    EXPECT_EQ(s.S_get_value(0), "b");
    EXPECT_EQ(s.S_get_value(1), "1");
    EXPECT_EQ(s.S_get_value(2), "c");
    // The kept result is as evaluation made it.
    EXPECT_EQ(p.XNp_get_xpath_node(0), d.root()->FirstChild());
    xpath_processor all(d.root(), "//*/@* | //*");
    expression_result everything = all.er_compute_xpath();
    // The set is sorted through the pointer, in place, so the loop below reads the sorted members.
    everything.nsp_get_node_set()->v_document_sort();
    std::string order;
    for (unsigned i = 0; i < everything.nsp_get_node_set()->u_get_nb_node_in_set(); ++i)
        order += everything.nsp_get_node_set()->S_get_value(i) + " ";
    EXPECT_EQ(order, "a 9 b 1 c ");
}

TEST(XPathProcessor, DocumentOrderFollowsTheTreeAfterItChanges) {
    parsed d("<a><b/><c/></a>");
    TiXmlElement* a = d.doc.RootElement();
    // Builds a new processor on every call, so the order has to come from the tree as it stands at
    // that moment.
    auto first = [&](const char* e) {
        xpath_processor p(a, e);
        return p.S_compute_xpath();
    };
    EXPECT_EQ(first("/a/c | /a/b"), "b");
    // b moves behind c between reads that select one node each; the order is the new one.
    EXPECT_EQ(first("/a/b"), "b");
    // RemoveChild deletes the element, so a new b is made and linked at the end. LinkEndChild
    // takes ownership of it, and the children are now c, b.
    a->RemoveChild(a->FirstChildElement("b"));
    a->LinkEndChild(new TiXmlElement("b"));
    EXPECT_EQ(first("/a/c"), "c");
    EXPECT_EQ(first("/a/c | /a/b"), "c");
    EXPECT_EQ(first("/a/b | /a/c"), "c");
    // A kept result sorted after its processor is gone still sorts by the tree as it was read.
    expression_result kept;
    {
        xpath_processor p(a, "/a/b | /a/c");
        // The result is copied out before p is destroyed. The nodes it refers to belong to d,
        // which lives on.
        kept = p.er_compute_xpath();
    }
    EXPECT_EQ(kept.S_get_string(), "c");
}

// A filter by one attribute's value gives what the same test written another way gives: the
// members kept, their order and text, with the attribute missing, empty, of another element or
// another name, matched twice, and followed by a predicate by position.
TEST(XPathProcessor, FilterByAnAttributeValueAsTheLongHandGives) {
    // Each element is a near miss or a match for name "a": one has no name, one an empty name, one
    // is an e, one has nam in place of name, and one has another attribute before name.
    parsed p(
        "<p><d name=\"a\">1</d><d>none</d><d name=\"\">empty</d><e name=\"a\">other</e>"
        "<d nam=\"a\">near</d><d x=\"1\" name=\"a\">2</d><d name=\"b\">3</d><d name=\"a b\">4</d></p>");
    // Both columns select the same members; the second swaps the operands or adds "and true()" so
    // that the predicate is no longer written as attribute = 'value'.
    struct Case {
        const char* filtered;
        const char* long_hand;
    } cases[] = {
        {"/p/d[@name='a']", "/p/d['a'=@name]"},
        {"/p/d[@name='']", "/p/d[@name='' and true()]"},
        {"/p/d[@name=\"a b\"]/text()", "/p/d['a b'=@name]/text()"},
        {"/p/d[@name='z']", "/p/d['z'=@name]"},
        {"/p/*[@name='a']", "/p/*['a'=@name]"},
        {"/p/d[@name='a'][2]", "/p/d['a'=@name][2]"},
        {"/p/d[@name='a'][@x='1']", "/p/d['a'=@name]['1'=@x]"},
        {"count(/p/d[@name='a'])", "count(/p/d['a'=@name])"},
    };
    for (const Case& c : cases) {
        xpath_processor a(p.root(), c.filtered), b(p.root(), c.long_hand);
        const expression_result ra = a.er_compute_xpath(), rb = b.er_compute_xpath();
        EXPECT_EQ(a.e_get_error(), e_no_error) << c.filtered;
        EXPECT_EQ(ra.e_get_type(), rb.e_get_type()) << c.filtered;
        // The strings are read from temporary copies, which leaves ra and rb themselves as they
        // were evaluated.
        EXPECT_EQ(expression_result(ra).S_get_string(), expression_result(rb).S_get_string()) << c.filtered;
        // The count row gives an integer, which has no members to compare.
        if (ra.e_get_type() != e_node_set) continue;
        // Computes the set in both processors before their members are read. Both work on the same
        // tree, so comparing node addresses checks that the same elements were kept in the same
        // order.
        ASSERT_EQ(a.u_compute_xpath_node_set(), b.u_compute_xpath_node_set()) << c.filtered;
        for (unsigned i = 0; i < a.u_compute_xpath_node_set(); ++i)
            EXPECT_EQ(a.XNp_get_xpath_node(i), b.XNp_get_xpath_node(i)) << c.filtered << " member " << i;
    }
    // Counted by hand: the two d elements named a, the one of them with x too, the empty name.
    expected counts[] = {{"count(/p/d[@name='a'])", e_int, "2"},
                         {"/p/d[@name='a'][@x='1']/text()", e_node_set, "2"},
                         {"count(/p/d[@name=''])", e_int, "1"}};
    expect_results(p.root(), counts, sizeof counts / sizeof counts[0]);
}
