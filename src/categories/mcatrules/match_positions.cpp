// Match positions through the whole-document driver, for concept
// extraction: the engine's own input takes the text.
#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/matchpos.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "foundation/hash_long.h"
#include "readers/nxml.h"

namespace {

// Only a text whose first byte after blanks (and a byte-order mark) is '<'
// can be well-formed XML; others are not handed to the parser, which
// would report each of them.
bool may_be_xml(const char *text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  return *p == '<';
}

}  // namespace

uint32_t matchpos_mcatrules_real(mcat_result *result, const char *text, const mcatrules *rules,
                                 mcatrules_context *context, mcat_engine *engine, int32_t ignore,
                                 const static_hash_string *factors, const case_mapping *case_map) {
  if (!result || !text || !rules || !context || !engine) return 0;
  mcat_input *input = engine->input;
  clear_mcat_result(result);
  // Every call starts as XML; a text that does not parse is plain for
  // this call only.
  set_type_mcat_input(input, "xml");
  if (engine->without_repositories || !may_be_xml(text) ||
      !parse_doc_nxml(input->doc, text, engine->xml_engine))
    set_type_mcat_input(input, "txt");
  set_string_mcat_input(input, text);
  context->match_positions = 1;
  clear_hash_long(result->seen);
  activate_related_rules_mcatrules_context(context, rules);
  match_mcatrules_2(result, input, rules, context, engine, case_map, ignore, nullptr, factors);
  sort_u_matches_mcat_result(result);
  return result->match_count;
}

uint32_t matchpos_mcatrules(mcat_result *result, const char *text, const mcatrules *rules,
                            mcatrules_context *context, mcat_engine *engine,
                            const static_hash_string *factors, const case_mapping *case_map) {
  return matchpos_mcatrules_real(result, text, rules, context, engine, 0, factors, case_map);
}

uint32_t matchpos_mcatrules_ignore_mcat(mcat_result *result, const char *text,
                                        const mcatrules *rules, mcatrules_context *context,
                                        mcat_engine *engine, const static_hash_string *factors,
                                        const case_mapping *case_map) {
  return matchpos_mcatrules_real(result, text, rules, context, engine, 1, factors, case_map);
}
