// Context stream: answer patterns and concept mentions over a decoded
// context, for question answering (through the entry table).
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_engine.h"
#include "kix/kix_error_log.h"
#include "kix/kix_services.h"

namespace {

constexpr uint32_t kMaxCaptured = 996;

bool is_skip(const kix_context *c, uint32_t i) { return get_at_d_string(c->merged_marker, i) == '1'; }

// The token ids of the token entries in [from, to).
void tokens_between(std::vector<int32_t> *ids, const kix_context *c, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to && i < c->nb_merged; ++i)
    if (!is_skip(c, i)) ids->push_back(get_at_dl_tab(c->merged_label, i));
}

}  // namespace

int32_t apply_pattern_kix_context(void *answer, const kix_context *c, uint32_t document,
                                  uint32_t context_number, FSOBJECT *pattern, void *question,
                                  const kix *index, kix_engine *engine) {
  if (c == nullptr || !c->merged) {
    kx_exception(KX_LEVEL_WARNING, "Non formatted concept");
    return 0;
  }
  kix_services *s = get_kix_services();
  if (pattern == nullptr || engine == nullptr || engine->qa_engine == nullptr ||
      s->continuation_result == nullptr || s->start_cont_result == nullptr ||
      s->add_match_cont_result == nullptr)
    return 0;
  cont_result *cont = s->continuation_result(engine->qa_engine);
  if (cont == nullptr) return 0;
  s->start_cont_result(cont, document, context_number);
  void *cursor = pattern->getTransX(pattern);
  lset *set = init_lset(100, 100);
  const uint32_t bands = pattern->spaceDim(pattern);
  std::vector<uint32_t> labels(bands < 3 ? 3 : bands);
  std::vector<int32_t> config, captured, extra;
  if (cursor != nullptr && set != nullptr) {
    for (uint32_t start = 0; start < c->nb_merged;) {
      clear_lset(set);
      const int32_t first[] = {static_cast<int32_t>(start), 0, 0, static_cast<int32_t>(KIX_END_OF_LIST)};
      in_add_lset(set, first);
      for (uint32_t j = 0; j < set->nb_seqs; ++j) {
        const int32_t *cfg = elt_lset(set, j);
        if (cfg == nullptr) break;
        const uint32_t pos = static_cast<uint32_t>(cfg[0]), state = static_cast<uint32_t>(cfg[1]);
        const int32_t weight = cfg[2];
        captured.clear();
        uint32_t k = 3;
        for (; cfg[k] != static_cast<int32_t>(KIX_END_OF_LIST) && captured.size() < kMaxCaptured; ++k)
          captured.push_back(cfg[k]);
        if (cfg[k] != static_cast<int32_t>(KIX_END_OF_LIST))
          write_to_error_log_kix("apply_hquery_pattern_tocc ERROR yy_output too int32_t\n");
        captured.push_back(static_cast<int32_t>(KIX_END_OF_LIST));
        if (pattern->stateType(pattern, state) != 0)
          s->add_match_cont_result(cont, weight - static_cast<int32_t>(pos - start), 0, captured.data());
        captured.pop_back();
        if (pos >= c->nb_merged) continue;
        // Follows the transitions of the state labelled `label` to `to`.
        auto follow = [&](uint32_t label, uint32_t to) {
          for (void *t = pattern->firstTransLetX(pattern, cursor, state, label, 0); t != nullptr;
               t = pattern->nextTransLetX(pattern, cursor, label, 0)) {
            pattern->labelsX(pattern, labels.data(), cursor);
            float w;
            memcpy(&w, &labels[1], sizeof w);
            config.assign({static_cast<int32_t>(to), static_cast<int32_t>(pattern->arrStateX(pattern, cursor)),
                           weight + static_cast<int32_t>(w * 1000.0)});
            config.insert(config.end(), captured.begin(), captured.end());
            if (labels[2] != 0) {
              extra.clear();
              tokens_between(&extra, c, pos, to);
              config.insert(config.end(), extra.begin(), extra.end());
            }
            config.push_back(static_cast<int32_t>(KIX_END_OF_LIST));
            in_add_lset(set, config.data());
          }
        };
        uint32_t p = pos;
        while (p < c->nb_merged && is_skip(c, p)) {
          // A span past the view (a damaged entry) ends at the view's end.
          const uint64_t to = uint64_t{p} + 2 + static_cast<uint32_t>(get_at_dl_tab(c->merged_span, p));
          follow(static_cast<uint32_t>(get_at_dl_tab(c->merged_label, p)),
                 static_cast<uint32_t>(to < c->nb_merged ? to : c->nb_merged));
          p += 2;
        }
        if (p < c->nb_merged) follow(static_cast<uint32_t>(get_at_dl_tab(c->merged_label, p)), p + 1);
      }
      if (!is_skip(c, start)) {
        ++start;
      } else {
        while (start < c->nb_merged && is_skip(c, start)) start += 2;
      }
    }
  }
  if (s->flush_cont_result_qa_result != nullptr) s->flush_cont_result_qa_result(answer, cont, question, index);
  if (cursor != nullptr) pattern->freeTransX(pattern, cursor);
  rm_lset(set, 0);
  return 0;
}

int32_t extract_concepts_kix_context(void *concepts, const kix_context *c, uint32_t document,
                                     uint32_t context_number, void *question, const kix *index,
                                     kix_engine *) {
  if (c == nullptr || !c->merged) {
    kx_exception(KX_LEVEL_WARNING, "Non formatted concept");
    return 0;
  }
  kix_services *s = get_kix_services();
  if (s->question_concepts == nullptr || s->add_concept_match_qa_result_concepts == nullptr) return 1;
  int32_t all = 0;
  const unsigned char *mask = nullptr;
  uint32_t mask_length = 0;
  s->question_concepts(question, &all, &mask, &mask_length);
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i + 1 < c->nb_merged;) {
    if (!is_skip(c, i)) {
      ++i;
      continue;
    }
    const uint32_t symbol = static_cast<uint32_t>(get_at_dl_tab(c->merged_label, i));
    if (all || (mask != nullptr && symbol < mask_length && mask[symbol] != 0)) {
      const uint32_t span = static_cast<uint32_t>(get_at_dl_tab(c->merged_span, i));
      ids.clear();
      tokens_between(&ids, c, i + 2, i + 2 + span);
      ids.push_back(static_cast<int32_t>(KIX_END_OF_LIST));
      const char *name = index != nullptr ? get_string_kix_alph(index->alph, symbol) : nullptr;
      s->add_concept_match_qa_result_concepts(concepts, symbol, name != nullptr ? name : "", ids.data(),
                                              document, context_number, question);
    }
    i += 2;  // nested pairs inside the span are offered in their turn
  }
  return 1;
}
