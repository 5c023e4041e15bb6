/*
 * Turns the text of an XPath expression into a sequence of grammar records, or throws when the
 * text does not fit the grammar. xpath_stream::v_evaluate drives it in a fixed order: bytes are
 * classed and gathered into raw tokens, a second pass drops spaces and joins pairs such as "//",
 * and a recursive descent then checks the tokens against the grammar. The rules of the descent
 * share one cursor into the token list and move it forward as they match. A rule that must look
 * ahead before choosing runs a trial, puts the cursor back and matches the same tokens again.
 * Records are made parts first and whole after, and token_redef passes them on to the stream.
 */
#include "framework/xml/XPathLexer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace TinyXPath {

namespace {

// Bounds on the decoder's work: the recognitions of one expression, and how deeply they nest,
// so that a long or deeply nested expression is refused before it can exhaust the stack here or
// in the processor's walk over its actions.
constexpr unsigned kMaxRecognitions = 10000;
// Nesting counts rules inside rules, not only brackets. The first step of a plain path is already
// 13 rules deep, its name 16, and every further slash adds one, so a path of 235 single-name steps
// just fits and one of 236 overflows.
constexpr unsigned kMaxNesting = 250;

// Indexed by lexico value, so the order must follow the enum exactly. The entries from "or" to
// "text" are more than labels: lex_test_id compares names in the expression with them, so changing
// their spelling changes which words are keywords.
const char* const kDisplayNames[lex_count] = {
    "null", "<small>none</small>", "space", "digit", "base char", "extender", "slash", "at", "dot",
    "minus", "under", "colon", "semi colon", "double quote", "simple quote", "dollar",
    "opening parenthesis", "closing parenthesis", "star", "plus", "comma", "less than",
    "greater than", "equal", "opening bracket", "closing bracket", "or character (|)",
    "exclamation (!)", "NCName", "Number", "literal", "::", "//", "..", "!=", "<=", ">=", "or",
    "and", "mod", "div", "ancestor", "ancestor-or-self", "attribute", "child", "descendant",
    "descendant-or-self", "following", "following-sibling", "namespace", "parent", "preceding",
    "preceding-sibling", "self", "processing-instruction", "comment", "node", "text",
};

// Gives each byte value its class. Bytes that no line below names stay lex_none; such a byte
// outside a literal becomes a token no grammar rule accepts, so the expression is refused.
std::array<lexico, 256> build_classes() {
    std::array<lexico, 256> c{};
    c.fill(lex_none);
    c[0] = lex_null;
    for (unsigned char b : {'\t', '\n', '\r', ' '}) c[b] = lex_space;
    for (int b = '0'; b <= '9'; ++b) c[size_t(b)] = lex_digit;
    for (int b = 'A'; b <= 'Z'; ++b) c[size_t(b)] = lex_bchar;
    for (int b = 'a'; b <= 'z'; ++b) c[size_t(b)] = lex_bchar;
    // Bytes are classed one at a time. This range without its two exceptions matches the accented
    // letters of ISO-8859-1, where 0xD7 and 0xF7 are the multiplication and division signs.
    for (int b = 0xC0; b <= 0xFF; ++b)
        if (b != 0xD7 && b != 0xF7) c[size_t(b)] = lex_bchar;
    c[0xB7] = lex_extend;
    // The position in this string is the offset from lex_slash, so the string and the enum must
    // keep the same order. The dot, at position 2, becomes lex_slash + 2, which has to be lex_dot.
    const char* singles = "/@.-_:;\"'$()*+,<>=[]|!";
    for (int i = 0; singles[i]; ++i) c[(unsigned char)singles[i]] = lexico(lex_slash + i);
    return c;
}

const std::array<lexico, 256> kClasses = build_classes();

// Bytes that may continue a name; v_lexico_decode is stricter about the first one, which must be a
// letter or an underscore. As the minus belongs here, "a-1" is one name while "a - 1" is a
// subtraction.
bool o_is_name_byte(lexico c) {
    return c == lex_digit || c == lex_bchar || c == lex_extend || c == lex_dot ||
           c == lex_minus || c == lex_under || c == lex_colon;
}

// The kind two neighbouring tokens form together, or lex_null when they stay apart. The caller
// uses the result as a condition, which relies on lex_null being zero.
lexico merged_kind(lexico first, lexico second) {
    switch (first) {
        case lex_slash: return second == lex_slash ? lex_2_slash : lex_null;
        case lex_dot: return second == lex_dot ? lex_2_dot : lex_null;
        case lex_colon: return second == lex_colon ? lex_2_colon : lex_null;
        case lex_lt: return second == lex_equal ? lex_lt_equal : lex_null;
        case lex_gt: return second == lex_equal ? lex_gt_equal : lex_null;
        case lex_exclam: return second == lex_equal ? lex_not_equal : lex_null;
        default: return lex_null;
    }
}

}  // namespace

lexico lex_get_class(unsigned char byte) { return kClasses[byte]; }

// Relies on the axis names lying together in the enum, from lex_ancestor to lex_self.
bool o_is_axis_name(lexico kind) { return kind >= lex_ancestor && kind <= lex_self; }

// Tells a keyword from an ordinary name. `next` is the class of the byte right after the word,
// taken while spaces are still in the stream.
lexico lex_test_id(const unsigned char* bytes, unsigned length, lexico next) {
    for (int k = lex_or; k <= lex_text; ++k) {
        const char* word = kDisplayNames[k];
        // The bytes are not null-ended, so the lengths are compared first; this also keeps
        // "ancestor" from matching the start of "ancestor-or-self".
        if (std::strlen(word) != length || std::memcmp(word, bytes, length) != 0) continue;
        // Only "text" depends on what follows: "text(" gives the keyword, while "text" alone, or
        // with a space before the parenthesis, stays a name and can match an element called text.
        if (k == lex_text && next != lex_oparen) return lex_ncname;
        return lexico(k);
    }
    return lex_ncname;
}

const char* cp_disp_class_lex(lexico kind) {
    return kind >= lex_null && kind < lex_count ? kDisplayNames[kind] : "???";
}

// --- byte stream and tokens ---

byte_stream::byte_stream(const char* expression)
    : buffer_(expression ? expression : "") {
    // The zero byte is stored as part of the buffer because v_lexico_decode has no length to go
    // by: it stops when it reads a byte of class lex_null. A null expression becomes an empty one.
    buffer_.push_back('\0');
}

void token_list::v_add_token(lexico kind, const unsigned char* bytes, unsigned length) {
    tokens_.emplace_back(kind, bytes, length);
}

// The cursor goes back with the tokens, since it is an index into them.
void token_list::v_clear() {
    tokens_.clear();
    current_ = 0;
}

// Turns the raw tokens into those the grammar reads, dropping spaces and joining two-character
// operators, then puts the cursor at the start. It must run once per list, after v_lexico_decode
// and before any rule looks at a token.
void token_list::v_tokenize_expression() {
    // One pass in which the last token is never looked at: a trailing space stays.
    std::vector<lex_token> out;
    out.reserve(tokens_.size());
    size_t r = 0;
    while (r + 1 < tokens_.size()) {
        if (tokens_[r].kind == lex_space) {
            ++r;
            continue;
        }
        // Only direct neighbours join, as spaces are still in the list here: "<=" becomes one
        // token, "< =" stays two and is refused later. Pairs are taken from the left, so "///"
        // gives "//" and then "/".
        if (const lexico m = merged_kind(tokens_[r].kind, tokens_[r + 1].kind)) {
            out.push_back(tokens_[r]);
            // The joined token starts as a copy of its first half, so both its kind and its text
            // have to be replaced.
            out.back().v_set(m, cp_disp_class_lex(m));
            r += 2;
            continue;
        }
        out.push_back(std::move(tokens_[r++]));
    }
    if (r < tokens_.size()) out.push_back(std::move(tokens_[r]));
    tokens_ = std::move(out);
    current_ = 0;
}

// The token n places after the cursor, or null past the end. The pointer goes into the list and
// holds only until the list changes.
const lex_token* token_list::ltp_get(unsigned n) const {
    return current_ + n < tokens_.size() ? &tokens_[current_ + n] : nullptr;
}

// Past the end this gives lex_null, which no rule asks for, so rules can look several tokens ahead
// without checking how many are left.
lexico token_list::lex_get(unsigned n) const {
    const lex_token* t = ltp_get(n);
    return t ? t->kind : lex_null;
}

// Stops at the end of the list, so a rule that steps over more tokens than remain leaves the
// cursor on the end and not beyond it.
void token_list::v_inc_current(unsigned n) {
    current_ = std::min(current_ + n, tokens_.size());
}

// --- the stream ---

xpath_stream::xpath_stream(const char* expression)
    : byte_stream(expression), tlp_list_(std::make_unique<token_redef>(this)) {}

// Clearing and rewinding first lets the same stream be evaluated again from the start. Syntax
// errors and overflows leave as exceptions, after some records may already have reached v_action.
void xpath_stream::v_evaluate() {
    tlp_list_->v_clear();
    v_rewind();
    v_lexico_decode();
    tlp_list_->v_syntax_decode();
}

// A state machine over the byte classes. `start` and `count` mark the piece being gathered, and a
// token is added when the piece ends. The byte that ends a name or number is not skipped: the
// state returns to s_init and the next turn reads that byte afresh.
void xpath_stream::v_lexico_decode() {
    enum { s_init, s_name, s_number, s_1_quote, s_2_quote, s_end } state = s_init;
    const unsigned char* start = nullptr;
    unsigned count = 0;
    bool dot_seen = false;
    for (;;) {
        const lexico cls = lex_get_class(b_top());
        switch (state) {
            case s_init:
                switch (cls) {
                    case lex_null: state = s_end; break;
                    case lex_bchar:
                    case lex_under:
                        start = bp_get_top();
                        count = 1;
                        v_skip();
                        state = s_name;
                        break;
                    case lex_digit:
                        start = bp_get_top();
                        count = 1;
                        dot_seen = false;
                        v_skip();
                        state = s_number;
                        break;
                    // The literal starts after its opening quote, and its count from zero, so the
                    // quotes never become part of the text.
                    case lex_2_quote:
                    case lex_1_quote:
                        count = 0;
                        v_skip();
                        start = bp_get_top();
                        state = cls == lex_2_quote ? s_2_quote : s_1_quote;
                        break;
                    default:
                        // A dot begins a number only when a digit follows: ".5" is one number,
                        // while "." and ".." give dot tokens that the merging pass and the step
                        // rules deal with.
                        if (cls == lex_dot && lex_get_class(b_forward()) == lex_digit) {
                            start = bp_get_top();
                            count = 1;
                            dot_seen = true;
                            v_skip();
                            state = s_number;
                            break;
                        }
                        tlp_list_->v_add_token(cls, bp_get_top(), 1);
                        v_skip();
                        break;
                }
                break;
            case s_name:
                if (o_is_name_byte(cls)) {
                    ++count;
                    v_skip();
                } else {
                    tlp_list_->v_add_token(lex_test_id(start, count, cls), start, count);
                    state = s_init;
                }
                break;
            case s_number:
                // A number takes one dot at most. "1.2.3" therefore splits into "1.2" and ".3",
                // and the grammar refuses two numbers in a row.
                if (cls == lex_digit || (cls == lex_dot && !dot_seen)) {
                    dot_seen = dot_seen || cls == lex_dot;
                    ++count;
                    v_skip();
                } else {
                    tlp_list_->v_add_token(lex_number, start, count);
                    state = s_init;
                }
                break;
            case s_1_quote:
            case s_2_quote:
                // Only the kind of quote that opened the literal closes it, so a text in double
                // quotes may hold single ones and the other way round.
                if (cls == (state == s_2_quote ? lex_2_quote : lex_1_quote)) {
                    tlp_list_->v_add_token(lex_literal, start, count);
                    v_skip();
                    state = s_init;
                } else if (cls != lex_null) {
                    ++count;
                    v_skip();
                }
                break;
            case s_end: break;
        }
        // Tested after the switch so that a name or number running up to the zero byte is still
        // added in this last turn.
        if (cls == lex_null || state == s_end) return;
    }
}

// The decoder's way out to the stream. The stream owns this object and hands it its own address on
// construction, so stream_ stays valid as long as this object is in use.
void token_redef::v_action(xpath_construct construct, unsigned sub, unsigned variable,
                           const char* text) {
    stream_->v_action(construct, sub, variable, text);
}

int token_redef::i_get_action_counter() { return stream_->i_get_action_counter(); }

// --- the decoder ---

void token_syntax_decoder::v_syntax_decode() {
    // Both limits count per expression, so they start from zero here.
    u_nb_recurs_ = 0;
    u_depth_ = 0;
    v_tokenize_expression();
    v_set_current(0);
    // An expression that is empty or only spaces ends here too, since no rule matches without a
    // token it knows.
    if (!o_recognize(xpath_expr, true)) throw syntax_error("main level");
    // Whatever follows a complete expression is refused rather than ignored, so that a broken
    // predicate cannot quietly widen the path it was meant to narrow.
    while (lex_get(0) == lex_space) v_inc_current(1);
    if (ltp_get(0)) throw syntax_error("tokens after the expression");
}

// Tells whether a rule would match at the cursor, then puts the cursor back whatever the answer.
// The rule runs with final false, which goes down to everything nested in it. The work counts
// towards the recognition limit just like a final match.
bool token_syntax_decoder::o_trial(xpath_construct construct) {
    const size_t at = u_get_current();
    const bool ok = o_recognize(construct, false);
    v_set_current(at);
    return ok;
}

// The way into every rule, so that both limits see each one. Trials make the work grow quickly: a
// lone number takes 14 recognitions, and each pair of parentheses around it doubles the number and
// adds 14, giving 42, 98 and so on. Eight pairs take 7154 and pass; nine would need 14322 and
// overflow.
bool token_syntax_decoder::o_recognize(xpath_construct construct, bool final) {
    if (++u_nb_recurs_ > kMaxRecognitions || u_depth_ >= kMaxNesting) throw syntax_overflow();
    ++u_depth_;
    // Lowers the depth on every way out, including the exceptions thrown from rules further down.
    struct leave {
        unsigned& depth;
        ~leave() { --depth; }
    } guard{u_depth_};
    return o_recognize_construct(construct, final);
}

// One case per grammar rule. On true the cursor stands after the matched tokens. On false it may
// stand anywhere in between, so a caller that wants to try something else must have used o_trial;
// the others pass the failure up.
bool token_syntax_decoder::o_recognize_construct(xpath_construct construct, bool final) {
    const bool f = final;
    switch (construct) {
        case xpath_expr:
            if (!o_recognize(xpath_or_expr, f)) return false;
            v_record(f, xpath_expr, 0);
            return true;

        // Takes one operator at most: in "a or b or c" the second "or" is left over and
        // v_syntax_decode refuses it, while "(a or b) or c" is accepted.
        case xpath_or_expr:
        case xpath_and_expr: {
            const bool is_or = construct == xpath_or_expr;
            const xpath_construct part = is_or ? xpath_and_expr : xpath_equality_expr;
            if (!o_recognize(part, f)) return false;
            if (lex_get(0) == (is_or ? lex_or : lex_and)) {
                v_inc_current(1);
                if (!o_recognize(part, f)) return false;
                v_record(f, construct, is_or ? xpath_or_expr_or : xpath_and_expr_and);
            } else {
                v_record(f, construct, is_or ? xpath_or_expr_simple : xpath_and_expr_simple);
            }
            return true;
        }

        case xpath_equality_expr:
        case xpath_relational_expr:
        case xpath_multiplicative_expr: {
            // One operator at most at each of these levels.
            xpath_construct part;
            // The first half picks the rule for the operands, which binds tighter than the present
            // one. `sub` stays zero until an operator of this very level is found.
            unsigned simple, sub = 0;
            if (construct == xpath_equality_expr) {
                part = xpath_relational_expr;
                simple = xpath_equality_expr_simple;
            } else if (construct == xpath_relational_expr) {
                part = xpath_additive_expr;
                simple = xpath_relational_expr_simple;
            } else {
                part = xpath_unary_expr;
                simple = xpath_multiplicative_expr_unary;
            }
            if (!o_recognize(part, f)) return false;
            switch (lex_get(0)) {
                case lex_equal: sub = construct == xpath_equality_expr ? xpath_equality_expr_equal : 0; break;
                case lex_not_equal: sub = construct == xpath_equality_expr ? xpath_equality_expr_not_equal : 0; break;
                case lex_lt: sub = construct == xpath_relational_expr ? xpath_relational_expr_lt : 0; break;
                case lex_gt: sub = construct == xpath_relational_expr ? xpath_relational_expr_gt : 0; break;
                case lex_lt_equal: sub = construct == xpath_relational_expr ? xpath_relational_expr_lte : 0; break;
                case lex_gt_equal: sub = construct == xpath_relational_expr ? xpath_relational_expr_gte : 0; break;
                case lex_star: sub = construct == xpath_multiplicative_expr ? xpath_multiplicative_expr_star : 0; break;
                case lex_div: sub = construct == xpath_multiplicative_expr ? xpath_multiplicative_expr_div : 0; break;
                case lex_mod: sub = construct == xpath_multiplicative_expr ? xpath_multiplicative_expr_mod : 0; break;
                default: break;
            }
            // An operator of another level leaves sub at zero. In "1=2" the relational rule sees
            // the equal sign, records its simple form and leaves the sign for the equality rule
            // above. This needs every operator code to differ from zero.
            if (sub) {
                v_inc_current(1);
                if (!o_recognize(part, f)) return false;
            }
            v_record(f, construct, sub ? sub : simple);
            return true;
        }

        // Unlike the levels around it, this one takes any number of operators in a loop, without
        // nesting deeper for each.
        case xpath_additive_expr: {
            if (!o_recognize(xpath_multiplicative_expr, f)) return false;
            bool first = true;
            while (lex_get(0) == lex_plus || lex_get(0) == lex_minus) {
                const bool plus = lex_get(0) == lex_plus;
                v_inc_current(1);
                if (!o_recognize(xpath_multiplicative_expr, f)) return false;
                // One record per operator, after its right operand. For "1-2+3" the calls are 1,
                // 2, minus, 3, more_plus, which keeps the order from left to right; the "more"
                // forms mark a left side that is the result so far.
                v_record(f, xpath_additive_expr,
                         first ? (plus ? xpath_additive_expr_plus : xpath_additive_expr_minus)
                               : (plus ? xpath_additive_expr_more_plus : xpath_additive_expr_more_minus));
                first = false;
            }
            if (first) v_record(f, xpath_additive_expr, xpath_additive_expr_mult);
            return true;
        }

        case xpath_unary_expr:
            if (lex_get(0) == lex_minus) {
                v_inc_current(1);
                if (!o_recognize(xpath_unary_expr, f)) return false;
                v_record(f, xpath_unary_expr, xpath_unary_expr_minus);
            } else {
                if (!o_recognize(xpath_union_expr, f)) return false;
                v_record(f, xpath_unary_expr, xpath_unary_expr_union);
            }
            return true;

        // Recurses on the right side, so "a|b|c" is recorded as a with the union of b and c, and
        // each bar nests one rule deeper.
        case xpath_union_expr:
            if (!o_recognize(xpath_path_expr, f)) return false;
            if (lex_get(0) == lex_orchar) {
                v_inc_current(1);
                if (!o_recognize(xpath_union_expr, f)) return false;
                v_record(f, xpath_union_expr, xpath_union_expr_union);
            } else {
                v_record(f, xpath_union_expr, xpath_union_expr_simple);
            }
            return true;

        case xpath_path_expr:
            // A function call and a location path can both begin with a name, and only the
            // parenthesis after it tells them apart: the trial takes "id(1)/a" as a filter
            // followed by a path, and fails on "a/b", which then goes to the location path.
            if (o_trial(xpath_filter_expr)) {
                if (!o_recognize(xpath_filter_expr, f)) return false;
                const lexico k = lex_get(0);
                if (k == lex_slash || k == lex_2_slash) {
                    v_inc_current(1);
                    if (!o_recognize(xpath_relative_location_path, f)) return false;
                    v_record(f, xpath_path_expr,
                             k == lex_slash ? xpath_path_expr_slash : xpath_path_expr_2_slash);
                } else {
                    v_record(f, xpath_path_expr, xpath_path_expr_filter);
                }
                return true;
            }
            if (!o_recognize(xpath_location_path, f)) return false;
            v_record(f, xpath_path_expr, xpath_path_expr_location_path);
            return true;

        case xpath_filter_expr:
            if (!o_recognize(xpath_primary_expr, f)) return false;
            // Takes one predicate at most. When the brackets do not hold a complete one, the
            // opening bracket stays unread and the expression is refused at the end.
            if (lex_get(0) == lex_obrack && o_trial(xpath_predicate)) {
                if (!o_recognize(xpath_predicate, f)) return false;
                v_record(f, xpath_filter_expr, xpath_filter_expr_predicate);
            } else {
                v_record(f, xpath_filter_expr, xpath_filter_expr_primary);
            }
            return true;

        case xpath_primary_expr:
            switch (lex_get(0)) {
                case lex_dollar:
                    if (!o_recognize(xpath_variable_reference, f)) return false;
                    v_record(f, xpath_primary_expr, xpath_primary_expr_variable);
                    return true;
                case lex_oparen:
                    v_inc_current(1);
                    if (!o_recognize(xpath_expr, f) || lex_get(0) != lex_cparen) return false;
                    v_inc_current(1);
                    v_record(f, xpath_primary_expr, xpath_primary_expr_paren_expr);
                    return true;
                case lex_literal:
                case lex_number: {
                    const bool literal = lex_get(0) == lex_literal;
                    // The text is read before the cursor moves on, as ltp_get(0) would then be the
                    // next token or null. The kind just tested guarantees that there is a token
                    // here.
                    v_record(f, xpath_primary_expr,
                             literal ? xpath_primary_expr_literal : xpath_primary_expr_number, 0,
                             ltp_get(0)->text.c_str());
                    v_inc_current(1);
                    return true;
                }
                default:
                    if (!o_recognize(xpath_function_call, f)) return false;
                    v_record(f, xpath_primary_expr, xpath_primary_expr_function_call);
                    return true;
            }

        case xpath_variable_reference:
            if (lex_get(0) != lex_dollar) return false;
            v_inc_current(1);
            if (!o_recognize(xpath_xml_q_name, f)) return false;
            v_record(f, xpath_variable_reference, 0);
            return true;

        case xpath_function_call: {
            const lexico k = lex_get(0);
            // These node types are keywords, not names, so they need their own way in; the range
            // relies on their order in the enum. As a path tries the filter first, "text()" at its
            // very start is taken as a function call, while in "a/text()" it is a node test.
            if (k >= lex_processing_instruction && k <= lex_text) {
                v_record(f, xpath_xml_local_part, 0, 0, ltp_get(0)->text.c_str());
                v_record(f, xpath_xml_q_name, xpath_xml_q_name_simple);
                v_inc_current(1);
            } else if (!o_recognize(xpath_xml_q_name, f)) {
                return false;
            }
            if (lex_get(0) != lex_oparen) return false;
            v_inc_current(1);
            if (lex_get(0) == lex_cparen) {
                v_inc_current(1);
                v_record(f, xpath_function_call, 0);
                return true;
            }
            // Reached only when the parenthesis is not closed at once, so at least one argument
            // must follow, and one after each comma: "f(1,)" fails. The count goes into the
            // record, which is how "f(1,2)" carries 2.
            unsigned arguments = 0;
            for (;;) {
                if (!o_recognize(xpath_argument, f)) return false;
                ++arguments;
                if (lex_get(0) == lex_comma) {
                    v_inc_current(1);
                } else if (lex_get(0) == lex_cparen) {
                    v_inc_current(1);
                    break;
                } else {
                    return false;
                }
            }
            v_record(f, xpath_function_call, 1, arguments);
            return true;
        }

        case xpath_argument:
        case xpath_predicate_expr:
            if (!o_recognize(xpath_expr, f)) return false;
            v_record(f, construct, 0);
            return true;

        case xpath_location_path:
            if (lex_get(0) == lex_slash || lex_get(0) == lex_2_slash) {
                if (!o_recognize(xpath_absolute_location_path, f)) return false;
                v_record(f, xpath_location_path, xpath_location_path_abs);
            } else {
                if (!o_recognize(xpath_relative_location_path, f)) return false;
                v_record(f, xpath_location_path, xpath_location_path_rel);
            }
            return true;

        case xpath_absolute_location_path: {
            // Read before anything inside the path is matched, so that the record, made last,
            // carries the counter as it stood where the path began.
            const unsigned first = unsigned(i_get_action_counter());
            if (lex_get(0) == lex_slash) {
                v_inc_current(1);
                // A slash may stand alone for the root, so the trial decides whether a path
                // follows it. After "//" there is no such choice and a path is required.
                if (o_trial(xpath_relative_location_path)) {
                    if (!o_recognize(xpath_relative_location_path, f)) return false;
                    v_record(f, construct, xpath_absolute_location_path_slash_rel, first);
                } else {
                    v_record(f, construct, xpath_absolute_location_path_slash, first);
                }
                return true;
            }
            if (lex_get(0) != lex_2_slash) return false;
            if (!o_recognize(xpath_abbreviated_absolute_location_path, f)) return false;
            v_record(f, construct, xpath_absolute_location_path_abbrev, first);
            return true;
        }

        case xpath_abbreviated_absolute_location_path:
            if (lex_get(0) != lex_2_slash) return false;
            v_inc_current(1);
            if (!o_recognize(xpath_relative_location_path, f)) return false;
            v_record(f, construct, 0);
            return true;

        // Matches the first step and then itself for the rest, so the innermost record is that of
        // the last step. In "a/b" the step a is recorded first, then b with its own path, and last
        // the whole path with the counter from before a.
        case xpath_relative_location_path: {
            const unsigned first = unsigned(i_get_action_counter());
            if (!o_recognize(xpath_step, f)) return false;
            const lexico k = lex_get(0);
            if (k == lex_slash || k == lex_2_slash) {
                v_inc_current(1);
                if (!o_recognize(xpath_relative_location_path, f)) return false;
                v_record(f, construct,
                         k == lex_slash ? xpath_relative_location_path_rel_step_rel
                                        : xpath_relative_location_path_rel_double_slash_step,
                         first);
            } else {
                v_record(f, construct, xpath_relative_location_path_step, first);
            }
            return true;
        }

        case xpath_step: {
            if (lex_get(0) == lex_dot || lex_get(0) == lex_2_dot) {
                if (!o_recognize(xpath_abbreviated_step, f)) return false;
                v_record(f, xpath_step, xpath_step_abbrev);
                return true;
            }
            if (!o_recognize(xpath_axis_specifier, f) || !o_recognize(xpath_node_test, f))
                return false;
            unsigned predicates = 0;
            // Any number of predicates may follow a step, and their count goes into its record. In
            // "a[1" the trial fails, the step counts none, and the bracket left over makes
            // v_syntax_decode throw.
            while (lex_get(0) == lex_obrack && o_trial(xpath_predicate)) {
                if (!o_recognize(xpath_predicate, f)) return false;
                ++predicates;
            }
            v_record(f, xpath_step, xpath_step_full, predicates);
            return true;
        }

        case xpath_abbreviated_step:
            if (lex_get(0) != lex_dot && lex_get(0) != lex_2_dot) return false;
            v_record(f, construct, lex_get(0) == lex_dot ? 0 : 1);
            v_inc_current(1);
            return true;

        case xpath_axis_specifier:
            if (lex_get(0) == lex_at) {
                v_inc_current(1);
                v_record(f, construct, xpath_axis_specifier_at);
                return true;
            }
            if (o_is_axis_name(lex_get(0))) {
                if (lex_get(1) != lex_2_colon) return false;
                if (!o_recognize(xpath_axis_name, f)) return false;
                v_inc_current(1);
                v_record(f, construct, xpath_axis_specifier_axis_name);
                return true;
            }
            // No axis was written. This matches without taking a token, and it is left to the node
            // test to find out whether there is a step at all.
            v_record(f, construct, xpath_axis_specifier_empty);
            return true;

        case xpath_axis_name:
            if (!o_is_axis_name(lex_get(0))) return false;
            // The record carries the kind of the axis keyword, so it has to be made before the
            // cursor leaves it.
            v_record(f, construct, 0, lex_get(0));
            v_inc_current(1);
            return true;

        case xpath_node_test:
            switch (lex_get(0)) {
                case lex_processing_instruction:
                    if (lex_get(1) != lex_oparen) return false;
                    if (lex_get(2) == lex_cparen) {
                        v_inc_current(3);
                        v_record(f, construct, xpath_node_test_pi);
                        return true;
                    }
                    // The target must be a quoted literal. Four tokens are taken then: keyword,
                    // opening parenthesis, literal, closing parenthesis.
                    if (lex_get(2) != lex_literal || lex_get(3) != lex_cparen) return false;
                    v_record(f, construct, xpath_node_test_pi_lit, 0, ltp_get(2)->text.c_str());
                    v_inc_current(4);
                    return true;
                case lex_comment:
                case lex_node:
                case lex_text:
                    // The parentheses after a node-type keyword are taken as they come.
                    v_record(f, construct, xpath_node_test_reserved_keyword, lex_get(0));
                    v_inc_current(3);
                    return true;
                default:
                    if (!o_recognize(xpath_name_test, f)) return false;
                    v_record(f, construct, xpath_node_test_name_test);
                    return true;
            }

        case xpath_name_test:
            // A star is a wildcard here because a step is expected. After a complete operand the
            // multiplicative rule takes it as an operator, so in "* * 2" the first is a name test
            // and the second multiplies.
            if (lex_get(0) == lex_star) {
                v_inc_current(1);
                v_record(f, construct, xpath_name_test_star);
                return true;
            }
            if (lex_get(0) == lex_ncname && lex_get(1) == lex_colon && lex_get(2) == lex_star) {
                v_record(f, construct, xpath_name_test_ncname_star, 0, ltp_get(0)->text.c_str());
                v_inc_current(3);
                return true;
            }
            if (!o_recognize(xpath_xml_q_name, f)) return false;
            v_record(f, construct, xpath_name_test_qname);
            return true;

        case xpath_predicate:
            if (lex_get(0) != lex_obrack || !ltp_get(1)) return false;
            v_inc_current(1);
            if (!o_recognize(xpath_predicate_expr, f) || lex_get(0) != lex_cbrack) return false;
            v_inc_current(1);
            v_record(f, construct, 0);
            return true;

        case xpath_xml_q_name:
            // Only lex_ncname passes, so a word that lex_test_id made a keyword is no name here.
            if (lex_get(0) != lex_ncname) return false;
            if (lex_get(1) == lex_colon && lex_get(2) == lex_ncname) {
                v_record(f, xpath_xml_prefix, 0, 0, ltp_get(0)->text.c_str());
                v_record(f, xpath_xml_local_part, 0, 0, ltp_get(2)->text.c_str());
                v_inc_current(3);
                v_record(f, construct, xpath_xml_q_name_colon);
                return true;
            }
            v_record(f, xpath_xml_local_part, 0, 0, ltp_get(0)->text.c_str());
            v_inc_current(1);
            v_record(f, construct, xpath_xml_q_name_simple);
            return true;

        default:
            return false;
    }
}

// --- actions ---

int action_store::v_add(int construct, int sub, int variable, const char* text) {
    items_.emplace_back(construct, sub, variable, text);
    // The new number of actions, which is one more than the index under which v_get finds this
    // one.
    return int(items_.size());
}

void action_store::v_get(int index, int& construct, int& sub, int& variable,
                         std::string& text) const {
    // An index out of range throws std::out_of_range. A negative one does too, as it turns into a
    // huge size_t.
    const action_item& a = items_.at(size_t(index));
    construct = a.construct;
    sub = a.sub;
    variable = a.variable;
    text = a.text;
}

syntax_error::syntax_error(const char* text) {
    message_[0] = '\0';
    // A text longer than 198 characters is left out altogether, not cut short, and the message
    // stays empty, as it does for a null text.
    if (text && std::strlen(text) <= 198) std::strcpy(message_, text);
}

}  // namespace TinyXPath
