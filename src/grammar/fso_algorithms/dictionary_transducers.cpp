#include "grammar/fso_algorithms/dictionary_transducers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"

namespace {

constexpr uint32_t SLOT_STATES = 10000;
constexpr uint32_t MAX_SLOTS = 1000;

// The output settings every slot of one build carries.
struct Output {
  int32_t kind;
  ALPH_O *alphabet;
  alp_dic_d143 *dictionary;
};

TR_L143 *new_slot(const Output &o) {
  TR_L143 *tr = init_tr_l143(SLOT_STATES);
  if (tr == nullptr) return nullptr;
  tr->output_type = o.kind;
  if (o.alphabet != nullptr) {
    tr->out_alph = o.alphabet;
    if (o.alphabet->owner_tag == 0) add_count_alph_o(o.alphabet);
  } else if (o.dictionary != nullptr) {
    tr->out_dic = o.dictionary;
  }
  return tr;
}

// Minimisation leaves the merged-away states behind, unreachable: they go.
void minimise(TR_L143 *tr, plmr *region, plmr *list_region, lset *labels) {
  gmnm_tr_l143(tr, 1, region, list_region, labels);
  prune_tr_l143(tr);
}

void empty(TR_L143 *tr) {
  clear_tr_l143(tr);
  add_state_tr_l143(tr);
}

// One line, whole, without its line end; false at the end of the stream.
bool read_line(FILE *stream, std::string &line) {
  d_string *text = init_d_string(256);
  const bool read = text != nullptr && d_string_fgets_strip(text, stream, 1) != 0;
  if (read) line.assign(text->buffer, text->length);
  free_d_string(text);
  return read;
}

void no_separator(const std::string &line, char separator) {
  d_string *text = init_sprintf_d_string("[%s,%d] error %s 0.\nthe input line %s has no seperator %c",
                                         __FILE__, __LINE__, "lst_tr_l143_buff", line.c_str(),
                                         separator);
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, text);
}

void set_tree_props(TR_L143 *tr) {
  props *p = tr->prop;
  if (p == nullptr) return;
  p->det = p->tree = p->accessible = p->acyclic = p->trans_ordered = PROP_TRUE;
  p->epsilon_trans = PROP_FALSE;
  p->minimal = PROP_FALSE;
  p->global_p = 0;
  for (uint32_t b = 0; b < p->dim; ++b) {
    p->subsequential[b] = 0;
    p->p[b] = 0;
  }
}

// The pairs of a word/rewriting line; false when the separator is missing.
bool word_pairs(const std::string &line, char separator, char pad, std::string &input,
                std::vector<uint32_t> &outputs) {
  size_t cut = line.size();
  if (separator != 0) {
    cut = line.find(separator);
    if (cut == std::string::npos) return false;
  }
  const std::string in = line.substr(0, cut);
  const std::string out = cut < line.size() ? line.substr(cut + 1) : std::string();
  const size_t n = std::max(in.size(), out.size());
  input.assign(n, pad);
  input.replace(0, in.size(), in);
  outputs.assign(n, static_cast<unsigned char>(pad));
  for (size_t k = 0; k < out.size(); ++k) outputs[k] = static_cast<unsigned char>(out[k]);
  return true;
}

// The pairs of an aligned line; false after a reported error.
bool aligned_pairs(TR_L143 *tr, const std::string &line, char pair_separator, char terminator,
                   int32_t kind, std::string &input, std::vector<uint32_t> &outputs) {
  input.clear();
  outputs.clear();
  for (size_t at = 0; at < line.size();) {
    if (at + 1 >= line.size() || line[at + 1] != pair_separator) {
      no_separator(line, pair_separator);
      return false;
    }
    input += line[at];
    const size_t text_at = at + 2;
    if (tr->out_alph == nullptr && tr->out_dic == nullptr && kind != TR_L143_OUT_INT) {
      if (text_at >= line.size()) {
        no_separator(line, pair_separator);
        return false;
      }
      outputs.push_back(static_cast<unsigned char>(line[text_at]));
      at = text_at + 2;
      continue;
    }
    size_t end = line.find(terminator, text_at);
    if (end == std::string::npos) end = line.size();
    const std::string text = line.substr(text_at, end - text_at);
    uint32_t label;
    if (tr->out_alph != nullptr) {
      label = tr->out_alph->inAddString(tr->out_alph, text.c_str());
      if (label == FSO_ABSENT) {
        pup_exeption(KX_LEVEL_ERROR,
                     "The input line doesn't match                                   the "
                     "alphabet in lst_mul_l4_buff");
        return false;
      }
    } else if (tr->out_dic != nullptr) {
      int32_t value = 0;
      label = in_add_alp_dic_d143(&value, text.c_str(), static_cast<alp_dic_d143 *>(tr->out_dic));
    } else {
      label = static_cast<uint32_t>(atol(text.c_str()));
    }
    outputs.push_back(label);
    at = end + 1;
  }
  return true;
}

template <class Pairs>
int32_t list_block(TR_L143 *tr, FILE *stream, plmr *region, uint32_t block_size, Pairs pairs) {
  empty(tr);
  if (plog != 0) fputs("lst_tr_l143_buff\n", stderr);
  std::string line, input;
  std::vector<uint32_t> outputs;
  int32_t lines = 0;
  bool ok = true;
  while (static_cast<uint32_t>(lines) < block_size && read_line(stream, line)) {
    if (line.empty()) continue;
    ++lines;
    if (!pairs(line, input, outputs)) {
      ok = false;
      break;
    }
    add_path_tree_tr_l143(tr, 0, input.c_str(), outputs.data(), TR_L143_FINAL);
  }
  set_tree_props(tr);
  if (region != nullptr) clear_plmr(region);
  return ok ? lines : -1;
}

// The scratch of one build.
struct Build {
  Output out;
  plmr *region = init_plmr(10000);
  plmr *list_region = init_plmr(10000);
  slp *pairs = init_slp(200000);
  lset *labels = init_lset(10000, 20000);
  std::vector<TR_L143 *> stack = std::vector<TR_L143 *>(MAX_SLOTS, nullptr);
  std::vector<int32_t> ranks = std::vector<int32_t>(MAX_SLOTS, 0);
  uint32_t height = 0;
  explicit Build(const Output &o) : out(o) {}
  ~Build() {
    for (TR_L143 *tr : stack)
      if (tr != nullptr) rm_tr_l143(tr, 0);
    free_plmr(region);
    free_plmr(list_region);
    free_slp(pairs);
    rm_lset(labels, 0);
  }
  bool ready() const { return region && list_region && pairs && labels; }
};

// Unites slots i and i + 1 into slot i + 2 (made when empty), minimises the
// union and empties both operands; the union goes to slot i and the two
// emptied transducers above it, to be reused.
bool merge_top(TR_L143 **stack, uint32_t i, plmr *region, plmr *list_region, slp *pairs,
               lset *labels, const Output &out) {
  if (i + 2 >= MAX_SLOTS) return false;
  if (stack[i + 2] == nullptr) stack[i + 2] = new_slot(out);
  if (stack[i + 2] == nullptr) return false;
  TR_L143 *u = stack[i + 2];
  union_tr_l143_buff(u, stack[i], stack[i + 1], pairs);
  minimise(u, region, list_region, labels);
  empty(stack[i]);
  empty(stack[i + 1]);
  stack[i + 2] = stack[i + 1];
  stack[i + 1] = stack[i];
  stack[i] = u;
  return true;
}

template <class Lister>
TR_L143 *build(const Output &out, uint32_t block_size, Lister lister) {
  Build b(out);
  if (!b.ready() || block_size == 0) return nullptr;
  fputs("0...", stderr);
  uint64_t total = 0;
  bool ok = true;
  for (;;) {
    if (b.height + 2 >= MAX_SLOTS) {
      ok = false;
      break;
    }
    if (b.stack[b.height] == nullptr) b.stack[b.height] = new_slot(out);
    if (b.stack[b.height] == nullptr) {
      ok = false;
      break;
    }
    TR_L143 *slot = b.stack[b.height];
    const int32_t lines = lister(slot, b.region, block_size);
    if (lines < 0) {
      ok = false;
      break;
    }
    // The stream ended on a block boundary: nothing more to add.
    if (lines == 0 && b.height > 0) break;
    ++b.height;
    total += block_size;
    fprintf(stderr, "%llu...", static_cast<unsigned long long>(total));
    minimise(slot, b.region, b.list_region, b.labels);
    b.ranks[b.height - 1] = 1;
    red_stack_tr_l143(b.stack.data(), b.ranks.data(), &b.height, b.pairs, b.region,
                      b.list_region, out.kind, out.alphabet, out.dictionary, b.labels);
    if (static_cast<uint32_t>(lines) < block_size) break;
  }
  if (!ok) return nullptr;
  red_stack_final_tr_l143(b.stack.data(), &b.height, b.pairs, b.region, b.list_region, out.kind,
                          out.alphabet, out.dictionary, b.labels);
  TR_L143 *result = b.stack[0];
  minimise(result, b.region, b.list_region, b.labels);
  fputs("done.\n", stderr);
  b.stack[0] = nullptr;
  if (result->prop != nullptr) {
    result->prop->acyclic = PROP_TRUE;
    result->prop->minimal = PROP_TRUE;
  }
  return result;
}

}  // namespace

void add_path_tree_tr_l143(TR_L143 *tr, uint32_t state, const char *input,
                           const uint32_t *outputs, int32_t value) {
  if (input[0] == 0) return;
  uint32_t s = state;
  size_t k = 0;
  for (; input[k] != 0; ++k) {
    const auto in = static_cast<unsigned char>(input[k]);
    cell_tr_l143 *c = tr->state[s].first;
    while (c != nullptr && !(cel_g1_l143(c) == in && c->output == outputs[k])) c = c->next;
    if (c == nullptr) break;
    s = cel_d_l143(c);
  }
  for (; input[k] != 0; ++k) {
    const uint32_t next = add_state_tr_l143(tr);
    if (next == 0) return;  // reported there
    add_tr_trl143_ordered(tr, s, static_cast<unsigned char>(input[k]), outputs[k], next - 1);
    s = next - 1;
  }
  tr->state[s].type = value;
}

int32_t lst_tr_l143_buff(TR_L143 *tr, FILE *stream, char separator, char pad, plmr *region,
                         uint32_t block_size) {
  return list_block(tr, stream, region, block_size,
                    [&](const std::string &line, std::string &input, std::vector<uint32_t> &out) {
                      if (word_pairs(line, separator, pad, input, out)) return true;
                      no_separator(line, separator);
                      return false;
                    });
}

int32_t lst_aligned_tr_l143_buff(TR_L143 *tr, FILE *stream, char pair_separator, char terminator,
                                 int32_t output_kind, plmr *region, uint32_t block_size) {
  return list_block(tr, stream, region, block_size,
                    [&](const std::string &line, std::string &input, std::vector<uint32_t> &out) {
                      return aligned_pairs(tr, line, pair_separator, terminator, output_kind,
                                           input, out);
                    });
}

TR_L143 *lst_aligned_tr_l143(FILE *stream, char pair_separator, char terminator,
                             int32_t output_kind, ALPH_O *alphabet, alp_dic_d143 *dictionary,
                             uint32_t block_size) {
  TR_L143 *tr = new_slot({output_kind, alphabet, dictionary});
  plmr *region = init_plmr(10000);
  if (tr == nullptr || region == nullptr) {
    if (tr != nullptr) rm_tr_l143(tr, 0);
    free_plmr(region);
    return nullptr;
  }
  const int32_t lines =
      lst_aligned_tr_l143_buff(tr, stream, pair_separator, terminator, output_kind, region,
                               block_size);
  free_plmr(region);
  if (lines < 0) {
    rm_tr_l143(tr, 0);
    return nullptr;
  }
  return tr;
}

void red_stack_tr_l143(TR_L143 **stack, int32_t *ranks, uint32_t *height, slp *pairs,
                       plmr *region, plmr *list_region, int32_t output_kind, ALPH_O *alphabet,
                       alp_dic_d143 *dictionary, lset *labels) {
  const Output out{output_kind, alphabet, dictionary};
  while (*height >= 2 && ranks[*height - 1] == ranks[*height - 2]) {
    const uint32_t i = *height - 2;
    if (!merge_top(stack, i, region, list_region, pairs, labels, out)) return;
    ranks[i] += 1;
    ranks[i + 1] = 0;
    --*height;
  }
}

void red_stack_final_tr_l143(TR_L143 **stack, uint32_t *height, slp *pairs, plmr *region,
                             plmr *list_region, int32_t output_kind, ALPH_O *alphabet,
                             alp_dic_d143 *dictionary, lset *labels) {
  const Output out{output_kind, alphabet, dictionary};
  while (*height > 1) {
    if (!merge_top(stack, *height - 2, region, list_region, pairs, labels, out)) return;
    --*height;
  }
}

TR_L143 *dictrans_tr_l143(FILE *stream, uint32_t block_size, char separator, char pad) {
  return build({TR_L143_OUT_CHAR, nullptr, nullptr}, block_size,
               [&](TR_L143 *slot, plmr *region, uint32_t block) {
                 return lst_tr_l143_buff(slot, stream, separator, pad, region, block);
               });
}

TR_L143 *dictrans_aligned_tr_l143(FILE *stream, uint32_t block_size, char pair_separator,
                                  char terminator, int32_t output_kind, ALPH_O *alphabet,
                                  alp_dic_d143 *dictionary) {
  return build({output_kind, alphabet, dictionary}, block_size,
               [&](TR_L143 *slot, plmr *region, uint32_t block) {
                 return lst_aligned_tr_l143_buff(slot, stream, pair_separator, terminator,
                                                 output_kind, region, block);
               });
}
