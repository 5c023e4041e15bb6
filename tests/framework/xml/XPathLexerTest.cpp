/*
 * Checks the XPath lexer and the decoder built on it by turning their results into strings.
 * Recorder stands in for a real evaluator: the decoder calls its v_action for each construct it
 * recognises, and the calls are kept in order. lexed() stops after the tokens, while decoded()
 * runs the whole of v_evaluate and prints the recorded actions. The remaining tests cover refused
 * expressions, the bounds on long or deep ones, and the small classes for storing actions and
 * error messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/xml/XPathLexer.h"

using namespace TinyXPath;

namespace {

// A stream that keeps the actions its decoder records.
class Recorder : public xpath_stream {
public:
    using xpath_stream::xpath_stream;
    void v_action(xpath_construct construct, unsigned sub, unsigned variable,
                  const char* text) override {
        actions.emplace_back(int(construct), int(sub), int(variable), text);
    }
    // The decoder uses this count to note where an operand's actions begin, so it must equal the
    // number recorded so far. In "a | b" the left side records nine actions, and the path on the
    // right is therefore listed as 3.5/9.
    int i_get_action_counter() override { return int(actions.size()); }
    std::vector<action_item> actions;
};

// Runs the two lexing steps in the order they need and no decoding, so text that v_evaluate
// refuses can still be listed: "'abc" simply gives no tokens here.
std::string lexed(const char* expression) {
    Recorder r(expression);
    r.v_lexico_decode();
    r.tokens().v_tokenize_expression();
    std::string out;
    for (const lex_token& t : r.tokens().tokens()) {
        if (!out.empty()) out += ' ';
        // Relies on the order of the enumeration: all kinds from lex_or to lex_text count as
        // keywords, so a kind inserted between them would be printed as one too.
        if (t.kind >= lex_or && t.kind <= lex_text) out += "kw:" + t.text;
        else if (t.kind == lex_ncname) out += "name:" + t.text;
        else if (t.kind == lex_number) out += "num:" + t.text;
        else if (t.kind == lex_literal) out += "lit:" + t.text;
        else if (t.kind == lex_space || t.kind == lex_none) out += cp_disp_class_lex(t.kind);
        else out += t.text;
    }
    return out;
}

// The recorded actions as construct.sub, /variable when set and 'text' when set. With `brief`,
// the actions that only pass one operand up a level are left out.
std::string decoded(const char* expression, bool brief = true) {
    // The Recorder is made anew for each expression, so the counts inside the actions start from
    // zero.
    Recorder r(expression);
    r.v_evaluate();
    std::string out;
    for (const action_item& a : r.actions) {
        const bool pass = (a.construct == xpath_expr) ||
                          (a.construct == xpath_or_expr && a.sub == xpath_or_expr_simple) ||
                          (a.construct == xpath_and_expr && a.sub == xpath_and_expr_simple) ||
                          (a.construct == xpath_equality_expr && a.sub == xpath_equality_expr_simple) ||
                          (a.construct == xpath_relational_expr && a.sub == xpath_relational_expr_simple) ||
                          (a.construct == xpath_additive_expr && a.sub == xpath_additive_expr_mult) ||
                          (a.construct == xpath_multiplicative_expr && a.sub == xpath_multiplicative_expr_unary) ||
                          (a.construct == xpath_unary_expr && a.sub == xpath_unary_expr_union) ||
                          (a.construct == xpath_union_expr && a.sub == xpath_union_expr_simple) ||
                          (a.construct == xpath_path_expr && a.sub == xpath_path_expr_filter) ||
                          (a.construct == xpath_filter_expr && a.sub == xpath_filter_expr_primary);
        // Hidden actions still count in the printed numbers. In "a or b and c" the path a shows
        // nine actions, but seven hidden ones follow before b, which gives 3.5/16. Then come nine
        // for b and six hidden, which gives 3.5/31.
        if (brief && pass) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(a.construct) + "." + std::to_string(a.sub);
        // Zero is not printed, so a variable of 0 looks the same as none.
        if (a.variable) out += "/" + std::to_string(a.variable);
        if (!a.text.empty()) out += "'" + a.text + "'";
    }
    return out;
}

}  // namespace

TEST(XPathLexer, TokensOfTrickyInputs) {
    // Neighbouring characters decide many of these. A minus sign continues a name, as in "a-b",
    // but ends a number, as in "3-1". A second point starts a new number, so "1.2.3" gives 1.2 and
    // .3. "text" is a keyword only when the parenthesis follows directly. An unterminated literal
    // ends the list without an error, keeping the tokens before it.
    const struct {
        const char* expression;
        const char* tokens;
    } cases[] = {
        {"/preferences/datasource[@name='brush size']/text()",
         "/ name:preferences / name:datasource [ @ name:name = lit:brush size ] / kw:text ( )"},
        {"text ()", "name:text ( )"},
        {"text()", "kw:text ( )"},
        // An axis written against its "::" is one name; only a space makes it an axis.
        {"child::para", "name:child::para"},
        {"child ::para", "kw:child :: name:para"},
        {"a:b", "name:a:b"},
        {"a-b a.b", "name:a-b name:a.b"},
        {"3-1", "num:3 - num:1"},
        {"1.2.3", "num:1.2 num:.3"},
        {"1. .5", "num:1. num:.5"},
        // Keywords are keywords wherever they stand.
        {"node div comment or and mod self", "kw:node kw:div kw:comment kw:or kw:and kw:mod kw:self"},
        {"///", "// /"},
        {"/ /", "/ /"},
        {"...", ".. ."},
        {"a!=b<=c>=d<==", "name:a != name:b <= name:c >= name:d <= ="},
        {"'a\"b' \"c'd\"", "lit:a\"b lit:c'd"},
        {"'abc", ""},
        {"a 'unterminated", "name:a space"},
        // Bytes are classed one at a time: the second byte of a two-byte letter is no letter.
        {"caf\xC3\xA9", "name:caf\xC3 <small>none</small>"},
        {"a \t", "name:a space"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lexed(c.expression), c.tokens) << c.expression;
}

TEST(XPathLexer, ClassesNamesAndKeywords) {
    EXPECT_EQ(lex_get_class('_'), lex_under);
    EXPECT_EQ(lex_get_class(0xB7), lex_extend);
    // Bytes are classed as Latin-1. D7 is the multiplication sign, which lies among the accented
    // letters without being one; E9 is a real letter.
    EXPECT_EQ(lex_get_class(0xD7), lex_none);
    EXPECT_EQ(lex_get_class(0xE9), lex_bchar);
    EXPECT_EQ(lex_get_class('|'), lex_orchar);
    EXPECT_STREQ(cp_disp_class_lex(lex_following_sibling), "following-sibling");
    // A value outside the enumeration gets a placeholder text, not a null pointer.
    EXPECT_STREQ(cp_disp_class_lex(lexico(99)), "???");
    EXPECT_TRUE(o_is_axis_name(lex_ancestor));
    EXPECT_TRUE(o_is_axis_name(lex_self));
    EXPECT_FALSE(o_is_axis_name(lex_processing_instruction));
    const unsigned char text[] = "text";
    // The kind of the next token decides: before an opening parenthesis "text" is a keyword,
    // before a space it is a plain name. The length counts too, not the terminator: with 3 only
    // "tex" is compared.
    EXPECT_EQ(lex_test_id(text, 4, lex_oparen), lex_text);
    EXPECT_EQ(lex_test_id(text, 4, lex_space), lex_ncname);
    EXPECT_EQ(lex_test_id(text, 3, lex_oparen), lex_ncname);
}

TEST(XPathDecoder, ActionListsInPostfixOrder) {
    // The whole chain once: every level records its pass-through action.
    EXPECT_EQ(decoded("1", false), "15.11'1' 20.25 19.22 18.36 27.52 26.54 25.38 24.47 23.35 22.45 21.43 14.0");
    // Operands come before the action that joins them. In "7 div 2 = 3.5" the division 26.56
    // follows 7 and 2, then comes 3.5, and the comparison 23.33 is last. For "concat('a', 2)" the
    // 2 in 16.1/2 is the number of arguments.
    const struct {
        const char* expression;
        const char* actions;
    } cases[] = {
        {"/a/@b",
         "5.20 208.0'a' 206.17 37.15 7.32 4.7 5.18 208.0'b' 206.17 37.15 7.32 4.7 3.5/6 3.3 2.0 1.28 19.21"},
        {"a[2]", "5.20 208.0'a' 206.17 37.15 7.32 15.11'2' 9.0 8.0 4.7/1 3.5 1.27 19.21"},
        {"child ::a", "6.0/44 5.19 208.0'a' 206.17 37.15 7.32 4.7 3.5 1.27 19.21"},
        {"/a/text()", "5.20 208.0'a' 206.17 37.15 7.32 4.7 5.20 7.29/57 4.7 3.5/6 3.3 2.0 1.28 19.21"},
        // At expression level text() is a function call.
        {"text()", "208.0'text' 206.17 16.0 15.12"},
        {"concat('a', 2)", "208.0'concat' 206.17 15.10'a' 17.0 15.11'2' 17.0 16.1/2 15.12"},
        // Additive chains are recorded operator by operator, each after its right operand.
        {"1+2-3", "15.11'1' 15.11'2' 25.39 15.11'3' 25.42"},
        {"7 div 2 = 3.5", "15.11'7' 15.11'2' 26.56 15.11'3.5' 23.33"},
        {"- -1", "15.11'1' 27.53 27.53"},
        {"a | b", "5.20 208.0'a' 206.17 37.15 7.32 4.7 3.5 1.27 19.21 5.20 208.0'b' 206.17 37.15 7.32 4.7 3.5/9 1.27 19.21 18.37"},
        {"//a", "5.20 208.0'a' 206.17 37.15 7.32 4.7 3.5 10.0 2.2 1.28 19.21"},
        {"/", "2.1 1.28 19.21"},
        {"a or b and c", "5.20 208.0'a' 206.17 37.15 7.32 4.7 3.5 1.27 19.21 5.20 208.0'b' 206.17 37.15 7.32 4.7 3.5/16 1.27 19.21 5.20 208.0'c' 206.17 37.15 7.32 4.7 3.5/31 1.27 19.21 22.46 21.44"},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.expression), c.actions) << c.expression;
}

TEST(XPathDecoder, RefusesWhatIsNotOneWholeExpression) {
    const char* errors[] = {
        "[", "", "'abc", "a[", "1 +", "f(1,", "child ::",
        // One operator per level: a second one is left over, and what is left over is refused.
        "a or b or c", "2 * 3 * 4", "1 = 1 = 1",
        // A stray token after a complete expression.
        "a ]", "/a/b c",
        // An axis keyword without "::".
        "child a",
    };
    for (const char* e : errors) {
        Recorder r(e);
        EXPECT_THROW(r.v_evaluate(), syntax_error) << e;
    }
    Recorder r("[");
    try {
        r.v_evaluate();
    } catch (const syntax_error& err) {
        // The message names the level at which decoding gave up, not the offending character.
        EXPECT_STREQ(err.message(), "main level");
    }
    // Trailing spaces are nothing left over.
    Recorder spaced("/a/b  ");
    // The lexer keeps trailing spaces as a token, as "a \t" shows above, so the decoder has to
    // pass over it before it looks for leftovers.
    EXPECT_NO_THROW(spaced.v_evaluate());
}

// Three shapes that could grow without limit: nested parentheses, repeated unary minus, and a flat
// chain of 3001 operands. The last has no nesting at all, so a limit on depth in the text alone
// would not catch it.
TEST(XPathDecoder, BoundsItsWorkOnLongAndDeepExpressions) {
    const std::string deep = std::string(3000, '(') + "1" + std::string(3000, ')');
    const std::string minus = std::string(5000, '-') + "1";
    std::string chain = "1";
    for (int i = 0; i < 3000; ++i) chain += "+1";
    for (const std::string& e : {deep, minus, chain}) {
        Recorder r(e.c_str());
        // Only the first 20 characters go into the message, since the expressions run to
        // thousands.
        EXPECT_THROW(r.v_evaluate(), syntax_overflow) << e.substr(0, 20);
    }
}

TEST(XPathDecoder, ActionStoreAndSyntaxErrorMessages) {
    action_store store;
    // v_add returns the number of actions held after adding, while v_get counts from 0, so the
    // 250th action is read at 249. Using i as the sub value makes a mixed-up index visible.
    for (int i = 0; i < 250; ++i) EXPECT_EQ(store.v_add(14, i, 0, "t"), i + 1);
    int c, s, v;
    std::string t;
    store.v_get(249, c, s, v, t);
    EXPECT_EQ(s, 249);
    EXPECT_EQ(t, "t");
    EXPECT_STREQ(syntax_error(std::string(198, 'x').c_str()).message(), std::string(198, 'x').c_str());
    // A message of 198 characters is kept whole; one more and it is dropped entirely, not cut to
    // fit. A null pointer also gives an empty message.
    EXPECT_STREQ(syntax_error(std::string(199, 'x').c_str()).message(), "");
    EXPECT_STREQ(syntax_error(nullptr).message(), "");
}
