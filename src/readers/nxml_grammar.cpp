// The XML lexer and grammar, built in code once per process.
//
// The lexer does the character-level work in seven lexer states, so that
// the grammar only sees whole tags, names, values and runs of text:
//   0 content (and the document outside the top element),
//   1 after a tag's name or an attribute's value (a blank must come before
//     the next attribute), 2 where an attribute may start, 3 after an
//     attribute's name, 4 after its '=',
//   5 inside the DOCTYPE declaration, 6 inside its internal subset.
// A tag token takes the run of text before it, and a run of tags without
// attributes (end tags among them) and the text between them is one token:
// the grammar and its callbacks see as few tokens as markup allows.
// Comments and processing instructions are ignored tokens; "]]>" in text
// and a processing instruction named "xml" anywhere but at the start are
// tokens that no rule takes, so they stop the parse.
#include <mutex>

#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_lri_builder.h"
#include "readers/nxml_internal.h"

namespace {

#define NAME_START ":A-Z_a-z\\x80-\\xfc"
#define NAME_CHAR "-.0-9:A-Z_a-z\\x80-\\xfc"
#define NAME "[" NAME_START "][" NAME_CHAR "]*"
#define BLANK "[ \\t\\r\\n]"
#define REF "&(?:" NAME "|#[0-9]+|#x[0-9A-Fa-f]+);"
// The rest of a processing instruction after its name: "?>" or a blank,
// then anything up to the first "?>".
#define PI_REST "(?:\\?>|" BLANK "(?:[^?]|\\?+[^?>])*\\?+>)"
#define COMMENT "<!--(?:[^-]|-[^-])*-->"
#define PI "<\\?" NAME PI_REST
#define QUOTED "\"[^\"]*\"|'[^']*'"
#define TEXT_RUN "[^<&\\]]"

constexpr const char *kXmlDecl =
    "<\\?xml" BLANK "+version" BLANK "*=" BLANK "*(?:\"1\\.[0-9]+\"|'1\\.[0-9]+')"
    "(?:" BLANK "+encoding" BLANK "*=" BLANK "*(?:\"[A-Za-z][-A-Za-z0-9._]*\"|'[A-Za-z][-A-Za-z0-9._]*'))?"
    "(?:" BLANK "+standalone" BLANK "*=" BLANK "*(?:\"(?:yes|no)\"|'(?:yes|no)'))?" BLANK "*\\?>";

struct lex_rule {
  uint32_t state;
  bool regex;  // else a fixed text
  const char *pattern;
  uint32_t next;
  const char *type;
};

// In each state the rule added first keeps the bytes that two rules match
// alike: the XML declaration comes before the reserved name and the
// processing instruction.
const lex_rule kLexRules[] = {
    {0, true, kXmlDecl, 0, "XMLDECL"},
    {0, true, "<\\?[Xx][Mm][Ll]" PI_REST, 0, "BAD"},
    {0, true, PI, 0, "__ignore"},
    {0, true, COMMENT, 0, "__ignore"},
    {0, true, "<!\\[CDATA\\[(?:[^\\]]|\\][^\\]]|\\]\\]+[^\\]>])*\\]\\]+>", 0, "CDATA"},
    {0, false, "<!DOCTYPE", 5, "DOCTYPE"},
    {0, true, TEXT_RUN "*<" NAME, 1, "OPEN_TAG"},
    {0, true, "(?:" TEXT_RUN "*<(?:/?" NAME BLANK "*|" NAME BLANK "*/)>)+", 0, "TAGS"},
    {0, true, TEXT_RUN "+", 0, "TEXT"},
    {0, false, "]", 0, "TEXT"},
    {0, false, "]]>", 0, "BAD"},
    {0, true, REF, 0, "REF"},
    {1, true, BLANK "+", 2, "__ignore"},
    {1, false, ">", 0, "TAG_END"},
    {1, false, "/>", 0, "EMPTY_END"},
    {2, true, BLANK "+", 2, "__ignore"},
    {2, true, NAME, 3, "ANAME"},
    {2, false, ">", 0, "TAG_END"},
    {2, false, "/>", 0, "EMPTY_END"},
    {3, true, BLANK "+", 3, "__ignore"},
    {3, false, "=", 4, "EQ"},
    {4, true, BLANK "+", 4, "__ignore"},
    {4, true, "\"(?:[^<&\"]|" REF ")*\"|'(?:[^<&']|" REF ")*'", 1, "AVALUE"},
    {5, true, "[^\\[\\]>\"' \\t\\r\\n]+", 5, "__ignore"},
    {5, true, BLANK "+", 5, "__ignore"},
    {5, true, QUOTED, 5, "__ignore"},
    {5, false, "[", 6, "__ignore"},
    {5, false, ">", 0, "DOCTYPE_END"},
    {6, true, "[^\\]\"'<]+", 6, "__ignore"},
    {6, true, QUOTED, 6, "__ignore"},
    {6, true, COMMENT, 6, "__ignore"},
    {6, true, PI, 6, "__ignore"},
    {6, false, "<", 6, "__ignore"},
    {6, false, "]", 5, "__ignore"},
};

constexpr uint32_t kLexStates = 7;

tlex *build_lexer() {
  tlex_builder *builder = init_tlex_builder();
  treg_engine *engine = init_treg_engine();
  tlex *lexer = nullptr;
  bool ok = builder != nullptr && engine != nullptr;
  for (uint32_t s = 0; ok && s < kLexStates; ++s) ok = set_state_tlex_builder(builder, s, 0) != 0;
  for (const lex_rule &r : kLexRules) {
    if (!ok) break;
    ok = r.regex ? add_regex_tlex_builder(builder, r.state, r.pattern, r.next, r.type, nullptr,
                                          engine) != 0
                 : add_str_tlex_builder(builder, r.state, r.pattern, r.next, r.type, nullptr) != 0;
  }
  if (ok) lexer = compile_tlex_tlex_builder(builder);
  if (engine != nullptr) rm_treg_engine(engine, engine->owner);
  if (builder != nullptr) rm_tlex_builder(builder, builder->owner_tag);
  return lexer;
}

struct rule {
  const char *head;
  const char *symbols[5];
  ty_callback callback;  // null for a rule that passes its first value up
  const char *name;
};

// The grammar sees the document as a flat list of nodes; the builder's
// callbacks keep the nesting, so that each end tag is checked as soon as it
// is read, whatever follows it, and no rule is empty (the table builder
// takes none).
const rule kRules[] = {
    {"document", {"nodes"}, nullptr, nullptr},
    {"document", {"XMLDECL", "nodes"}, nullptr, nullptr},
    {"nodes", {"node"}, nullptr, nullptr},
    {"nodes", {"nodes", "node"}, nullptr, nullptr},
    {"node", {"TEXT"}, text_nxml, "text_nxml"},
    {"node", {"REF"}, reference_nxml, "reference_nxml"},
    {"node", {"CDATA"}, cdata_nxml, "cdata_nxml"},
    {"node", {"open", "TAG_END"}, start_tag_end_nxml, "start_tag_end_nxml"},
    {"node", {"open", "EMPTY_END"}, empty_tag_end_nxml, "empty_tag_end_nxml"},
    {"node", {"TAGS"}, tags_nxml, "tags_nxml"},
    {"node", {"DOCTYPE", "DOCTYPE_END"}, doctype_nxml, "doctype_nxml"},
    {"open", {"OPEN_TAG"}, open_element_nxml, "open_element_nxml"},
    // Attributes are read from the tag's bytes when it ends (a long value
    // is then never copied as a token).
    {"open", {"open", "ANAME", "EQ", "AVALUE"}, nullptr, nullptr},
};

ty *build_grammar() {
  tlex *lexer = build_lexer();
  if (lexer == nullptr) return nullptr;
  ty_lri_builder *builder = init_ty_lri_builder();
  if (builder == nullptr) {
    rm_tlex(lexer, lexer->owner_tag);
    return nullptr;
  }
  set_tlex_ty_lri_builder(builder, lexer);
  rm_tlex(lexer, lexer->owner_tag);
  set_root_ty_lri_builder(builder, "document");
  int32_t number = 1;
  for (const rule &r : kRules) {
    set_head_ty_lri_builder(builder, number, r.head);
    for (int32_t p = 0; p < 5 && r.symbols[p] != nullptr; ++p)
      set_rule_term_ty_lri_builder(builder, number, p + 1, r.symbols[p]);
    if (r.callback != nullptr) set_callback_ty_lri_builder(builder, number, r.callback, r.name);
    ++number;
  }
  set_accept_callback_ty_lri_builder(builder, document_end_nxml);
  ty_lri *tables = build_from_num_rules_ty_lri(builder);
  if (tables == nullptr) return nullptr;
  ty *grammar = init_ty();
  if (grammar == nullptr) {
    rm_ty_lri(tables, tables->owner_tag);
    return nullptr;
  }
  grammar->tables = tables;
  return grammar;
}

ty *g_grammar = nullptr;
std::once_flag g_built;

}  // namespace

ty *process_grammar_nxml() {
  std::call_once(g_built, [] { g_grammar = build_grammar(); });
  return g_grammar;
}
