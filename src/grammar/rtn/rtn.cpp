// The network record: creation, release, file form, display, and the
// adjustments that keep its tables in step with its automaton.
#include "grammar/rtn/rtn.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fso_checks.h"
#include "fst/edit_fso.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "grammar/rtn/rtn_walk.h"

using namespace rtn_detail;

namespace {

// Grows a table to n entries, the new ones set to fill.
template <class T> void grow_table(T *&table, int32_t &count, int32_t n, T fill) {
  if (n <= count) return;
  T *fresh = static_cast<T *>(kx_alloc(sizeof(T) * static_cast<uint64_t>(n)));
  if (fresh == nullptr) return;
  for (int32_t i = 0; i < n; ++i) fresh[i] = i < count ? table[i] : fill;
  kx_free(table);
  table = fresh;
  count = n;
}

void free_tables(rtn *net) {
  kx_free(net->terminal);
  kx_free(net->close_p);
  kx_free(net->open_p);
  net->terminal = nullptr;
  net->close_p = net->open_p = nullptr;
}

}  // namespace

rtn *init_rtn() {
  rtn *net = static_cast<rtn *>(kx_alloc0(sizeof(rtn)));
  if (net == nullptr) return nullptr;
  net->root = static_cast<int32_t>(ABSENT);
  net->wildcard = static_cast<int32_t>(ABSENT);
  return net;
}

void free_rtn(rtn *net) {
  if (net == nullptr) return;
  if (net->fso != nullptr) rm_fsobject(net->fso);
  free_tables(net);
  kx_free(net);
}

void rm_rtn(rtn *net, int32_t tag) {
  if (net == nullptr || tag != net->owner_tag) return;
  if (net->ref_count > 1) {
    --net->ref_count;
    return;
  }
  free_rtn(net);
}

int32_t assert_struct_rtn(rtn *net) {
  if (net->fso == nullptr) return 1;
  assert_struct_fsobject(net->fso);
  cursor c(net->fso);
  for (uint32_t s = 0; s < net->fso->nb_states; ++s) c.each(s, [](uint32_t, uint32_t) { return true; });
  return 1;
}

uint32_t open_symbol_rtn(const rtn *net, uint32_t label) {
  return label < static_cast<uint32_t>(net->nb_brackets) ? static_cast<uint32_t>(net->open_p[label])
                                                         : ABSENT;
}
uint32_t close_symbol_rtn(const rtn *net, uint32_t label) {
  return label < static_cast<uint32_t>(net->nb_brackets) ? static_cast<uint32_t>(net->close_p[label])
                                                         : ABSENT;
}

void label_text_rtn(ALPH_O *alph, uint32_t label, d_string *out) {
  strcpy_d_string(out, text_of(alph, label).c_str());
}

// ---------------------------------------------------------------------------
// File form

void write_rtn(FILE *stream, rtn *net) {
  kx_write_int32_t(stream, RTN_FILE_TYPE);
  kx_write_int32_t(stream, RTN_VERSION);
  kx_write_int32_t(stream, net->nb_symbols);
  kx_write_int32_t(stream, net->root);
  kx_write_int32_t(stream, net->wildcard);
  kx_write_int32_t(stream, net->nb_flags);
  for (int32_t i = 0; i < net->nb_flags; ++i) kx_write_int8_t(stream, net->terminal[i]);
  kx_write_int32_t(stream, net->nb_brackets);
  for (int32_t i = 0; i < net->nb_brackets; ++i) kx_write_int32_t(stream, net->close_p[i]);
  for (int32_t i = 0; i < net->nb_brackets; ++i) kx_write_int32_t(stream, net->open_p[i]);
  write_fsobject(net->fso, stream);
}

namespace {

constexpr const char *BAD_RTN = "Bad rtn in file.";
// No network has this many symbols; a count above it is damage, refused
// before anything is allocated for it.
constexpr int32_t MAX_SYMBOLS = 1 << 26;

bool read_word(FILE *stream, int32_t *out) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool read_words(FILE *stream, std::vector<int32_t> &out, int32_t n) {
  out.clear();
  for (int32_t i = 0; i < n; ++i) {
    int32_t v;
    if (!read_word(stream, &v)) return false;
    out.push_back(v);
  }
  return true;
}

rtn *refuse(const char *text, FSOBJECT *fso) {
  if (fso != nullptr) rm_fsobject(fso);
  pup_exeption(0, text);
  return nullptr;
}

}  // namespace

rtn *read_rtn(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!read_word(stream, &type) || type != RTN_FILE_TYPE) return refuse("Incorrect file type", nullptr);
  if (!read_word(stream, &version) || version != RTN_VERSION) return refuse("Unknown version", nullptr);
  int32_t symbols, root, wildcard, flags, brackets;
  if (!read_word(stream, &symbols) || !read_word(stream, &root) || !read_word(stream, &wildcard) ||
      !read_word(stream, &flags))
    return refuse(BAD_RTN, nullptr);
  if (symbols < 0 || symbols > MAX_SYMBOLS || flags < 0 || flags > MAX_SYMBOLS) return refuse(BAD_RTN, nullptr);
  std::vector<uint8_t> terminal(static_cast<size_t>(flags));
  if (flags > 0 && fread(terminal.data(), 1, terminal.size(), stream) != terminal.size())
    return refuse(BAD_RTN, nullptr);
  if (!read_word(stream, &brackets) || brackets < 0 || brackets > MAX_SYMBOLS) return refuse(BAD_RTN, nullptr);
  std::vector<int32_t> close_p, open_p;
  if (!read_words(stream, close_p, brackets) || !read_words(stream, open_p, brackets))
    return refuse(BAD_RTN, nullptr);
  FSOBJECT *fso = read_fsobject(stream);
  if (fso == nullptr) return refuse(BAD_RTN, nullptr);
  // Every id must name a symbol of the automaton's alphabet.
  ALPH_O *alph = fso->spaceDim(fso) == 1 ? fso->getAlph(fso, 0) : nullptr;
  if (alph == nullptr || alph->nbStrings == nullptr) return refuse(BAD_RTN, fso);
  uint32_t n = alph_size(alph);
  // Tables cover at most the alphabet and the two root-rule symbols; the
  // alphabet may have grown since the counts were set (macros, input words).
  if (n == ABSENT || static_cast<uint32_t>(symbols) > n + 2 || static_cast<uint32_t>(flags) > n + 2 ||
      static_cast<uint32_t>(brackets) > n + 2)
    return refuse(BAD_RTN, fso);
  auto id_ok = [n](int32_t id) { return static_cast<uint32_t>(id) == ABSENT || static_cast<uint32_t>(id) < n; };
  if (!id_ok(root) || !id_ok(wildcard)) return refuse(BAD_RTN, fso);
  for (int32_t i = 0; i < brackets; ++i)
    if (!id_ok(close_p[i]) || !id_ok(open_p[i])) return refuse(BAD_RTN, fso);
  for (uint8_t f : terminal)
    if (f > 1) return refuse(BAD_RTN, fso);
  bool labels_ok = true;
  {
    cursor c(fso);
    for (uint32_t s = 0; s < fso->nb_states && labels_ok; ++s)
      c.each(s, [&](uint32_t label, uint32_t to) {
        labels_ok = label < n && to < fso->nb_states;
        return labels_ok;
      });
  }
  if (!labels_ok) return refuse(BAD_RTN, fso);

  rtn *net = init_rtn();
  if (net == nullptr) return refuse(BAD_RTN, fso);
  net->nb_symbols = symbols;
  net->root = root;
  net->wildcard = wildcard;
  grow_table(net->terminal, net->nb_flags, flags, uint8_t{1});
  std::copy(terminal.begin(), terminal.end(), net->terminal);
  int32_t count = 0;
  grow_table(net->close_p, count, brackets, static_cast<int32_t>(ABSENT));
  count = 0;
  grow_table(net->open_p, count, brackets, static_cast<int32_t>(ABSENT));
  net->nb_brackets = brackets;
  std::copy(close_p.begin(), close_p.end(), net->close_p);
  std::copy(open_p.begin(), open_p.end(), net->open_p);
  net->fso = fso;
  ++fso->ref_count;
  return net;
}

// ---------------------------------------------------------------------------
// Display

void display_rtn(FILE *stream, rtn *net) {
  fprintf(stream, "RTN of type rtn\n");
  if (static_cast<uint32_t>(net->root) == ABSENT || net->fso == nullptr)
    fprintf(stream, "NO ROOT\n");
  else
    fprintf(stream, "Root : %s\n", text_of(net->fso->getAlph(net->fso, 0), net->root).c_str());
  fprintf(stream, "THE AUTOMATON:\n");
  if (net->fso != nullptr) display_fso(stream, net->fso, 1);
}

void display_rtn_std(rtn *net) { display_rtn(stdout, net); }

// ---------------------------------------------------------------------------
// Building from an automaton

uint32_t get_new_symbol_rtn(ALPH_O *alph, int32_t *counter) {
  std::string name = "_A" + std::to_string(*counter);
  ++*counter;
  return add_text(alph, name);
}

void make_close_open_p_rtn(rtn *net, const char *open, const char *close) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  for (int32_t i = 0; i < net->nb_flags && i < net->nb_brackets; ++i) {
    if (net->terminal[i]) {
      net->close_p[i] = net->open_p[i] = static_cast<int32_t>(ABSENT);
      continue;
    }
    std::string name = text_of(alph, static_cast<uint32_t>(i));
    net->close_p[i] = static_cast<int32_t>(add_text(alph, name + close));
    net->open_p[i] = static_cast<int32_t>(add_text(alph, open + name));
  }
}

rtn *fsobject_to_rtn(FSOBJECT *fso, const char *root, const char *open, const char *close) {
  props *p = fso->props(fso);
  if (p->pruned == PROP_UNKNOWN && are_trans_pruned_fso(fso)) p->pruned = PROP_TRUE;
  ALPH_O *alph = fso->getAlph(fso, 0);
  rtn *net = init_rtn();
  if (net == nullptr) return nullptr;
  net->fso = fso;
  ++fso->ref_count;
  net->root = static_cast<int32_t>(add_text(alph, root));
  net->wildcard = static_cast<int32_t>(add_text(alph, "?"));
  int32_t n = static_cast<int32_t>(alph_size(alph));
  grow_table(net->terminal, net->nb_flags, n, uint8_t{1});
  if (fso->nb_states > 0) {
    cursor c(fso);
    c.each(0, [&](uint32_t label, uint32_t) {
      if (label < static_cast<uint32_t>(n)) net->terminal[label] = 0;
      return true;
    });
  }
  // The root names a network even when no rule defines it (it then has no
  // entry and nothing parses).
  net->terminal[net->root] = 0;
  // Bracket texts are added after the flags were fixed, so they are
  // terminals (beyond the flag table).
  std::vector<int32_t> closes(static_cast<size_t>(n), static_cast<int32_t>(ABSENT));
  std::vector<int32_t> opens(closes);
  for (int32_t i = 0; i < n; ++i) {
    if (net->terminal[i]) continue;
    std::string name = text_of(alph, static_cast<uint32_t>(i));
    closes[static_cast<size_t>(i)] = static_cast<int32_t>(add_text(alph, name + close));
    opens[static_cast<size_t>(i)] = static_cast<int32_t>(add_text(alph, open + name));
  }
  int32_t size = static_cast<int32_t>(alph_size(alph));
  net->nb_symbols = size;
  int32_t count = 0;
  grow_table(net->close_p, count, size + 2, static_cast<int32_t>(ABSENT));
  count = 0;
  grow_table(net->open_p, count, size + 2, static_cast<int32_t>(ABSENT));
  net->nb_brackets = size + 2;
  std::copy(closes.begin(), closes.end(), net->close_p);
  std::copy(opens.begin(), opens.end(), net->open_p);
  add_root_rule_rtn(net, "NROOT", "$");
  return net;
}

uint32_t add_root_rule_rtn(rtn *net, const char *name, const char *end) {
  FSOBJECT *fso = net->fso;
  uint32_t sink = ABSENT;
  {
    cursor c(fso);
    for (uint32_t s = 0; s < fso->nb_states && sink == ABSENT; ++s) {
      if (fso->stateType(fso, s) == 0) continue;
      bool leaves = false;
      c.each(s, [&](uint32_t, uint32_t) {
        leaves = true;
        return false;
      });
      if (!leaves) sink = s;
    }
  }
  ALPH_O *alph = fso->getAlph(fso, 0);
  uint32_t end_id = add_text(alph, end);
  uint32_t name_id = add_text(alph, name);
  net->nb_symbols += 2;
  int32_t need = static_cast<int32_t>(std::max(end_id, name_id) + 1);
  grow_table(net->terminal, net->nb_flags, need, uint8_t{1});
  net->terminal[end_id] = 1;
  net->terminal[name_id] = 0;
  if (fso->nb_states == 0) fso->addState(fso);  // the dispatch state
  uint32_t b = fso->nb_states;
  fso->addState(fso);
  fso->addState(fso);
  if (sink == ABSENT) {
    sink = fso->addState(fso) - 1;
    fso->setStateType(fso, sink, 5);
  }
  uint32_t old_root = static_cast<uint32_t>(net->root);
  fso->addTrans(fso, 0, &name_id, b);
  fso->addTrans(fso, b, &old_root, b + 1);
  fso->addTrans(fso, b + 1, &end_id, sink);
  net->root = static_cast<int32_t>(name_id);
  return name_id;
}

void adjust_to_new_fso_rtn(rtn *net, FSOBJECT *fso) {
  ++fso->ref_count;
  if (net->fso != nullptr) rm_fsobject(net->fso);
  net->fso = fso;
  uint32_t top = 0;
  cursor c(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    c.each(s, [&](uint32_t label, uint32_t) {
      top = std::max(top, label + 1);
      return true;
    });
  grow_table(net->terminal, net->nb_flags, static_cast<int32_t>(top), uint8_t{0});
}

void unify_alph_rtn(rtn *net, ALPH_O *alph) {
  FSOBJECT *fso = net->fso;
  ALPH_O *old = fso->getAlph(fso, 0);
  if (old == alph) return;
  std::vector<uint8_t> flags;
  std::vector<int32_t> opens, closes;
  auto map = [&](uint32_t label) { return label == ABSENT ? ABSENT : add_text(alph, text_of(old, label)); };
  auto put = [](auto &table, uint32_t at, auto value, auto fill) {
    if (table.size() <= at) table.resize(at + 1, fill);
    table[at] = value;
  };
  std::vector<uint32_t> networks;
  {
    cursor c(fso);
    if (fso->nb_states > 0)
      c.each(0, [&](uint32_t label, uint32_t) {
        networks.push_back(label);
        return true;
      });
    for (uint32_t s = 0; s < fso->nb_states; ++s) {
      for (void *p = fso->firstTransX(fso, c.raw(), s); p; p = fso->nextTransX(fso, c.raw())) {
        uint32_t label = fso->labelX(fso, c.raw(), 0);
        uint32_t fresh = map(label);
        put(flags, fresh, static_cast<uint8_t>(is_terminal_rtn(net, label) ? 1 : 0), uint8_t{1});
        if (fresh != label) fso->chgLabelX(fso, c.raw(), 0, fresh);
      }
    }
  }
  for (uint32_t label : networks) {
    uint32_t fresh = map(label);
    put(opens, fresh, static_cast<int32_t>(map(open_symbol_rtn(net, label))), static_cast<int32_t>(ABSENT));
    put(closes, fresh, static_cast<int32_t>(map(close_symbol_rtn(net, label))), static_cast<int32_t>(ABSENT));
  }
  net->root = static_cast<int32_t>(map(static_cast<uint32_t>(net->root)));
  net->wildcard = static_cast<int32_t>(map(static_cast<uint32_t>(net->wildcard)));
  add_count_alph_o(alph);  // kept across setAlph's release of the old one
  fso->setAlph(fso, 0, alph);
  rm_alph_o(alph, 0);
  if (fso->orderTrans != nullptr) fso->orderTrans(fso);
  free_tables(net);
  net->nb_flags = net->nb_brackets = 0;
  grow_table(net->terminal, net->nb_flags, static_cast<int32_t>(flags.size()), uint8_t{1});
  std::copy(flags.begin(), flags.end(), net->terminal);
  int32_t count = 0;
  size_t nb = std::max(opens.size(), closes.size());
  opens.resize(nb, static_cast<int32_t>(ABSENT));
  closes.resize(nb, static_cast<int32_t>(ABSENT));
  grow_table(net->open_p, count, static_cast<int32_t>(nb), static_cast<int32_t>(ABSENT));
  count = 0;
  grow_table(net->close_p, count, static_cast<int32_t>(nb), static_cast<int32_t>(ABSENT));
  net->nb_brackets = static_cast<int32_t>(nb);
  std::copy(opens.begin(), opens.end(), net->open_p);
  std::copy(closes.begin(), closes.end(), net->close_p);
  net->nb_symbols = static_cast<int32_t>(alph_size(alph));
}

void rm_dollar_fso(FSOBJECT *fso) {
  ALPH_O *alph = fso->getAlph(fso, 0);
  if (alph == nullptr) return;
  uint32_t dollar = find_text(alph, "$");
  if (dollar == ABSENT) return;
  cursor c(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    bool to_final = false;
    c.each(s, [&](uint32_t label, uint32_t to) {
      if (label == dollar && fso->stateType(fso, to) != 0) to_final = true;
      return !to_final;
    });
    if (to_final) remove_transitions_with_let_fsobject(fso, s, dollar, 0);
  }
}
