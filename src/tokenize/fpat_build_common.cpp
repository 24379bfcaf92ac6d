// Steps shared by the pattern-set builders.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/det_fsobject.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/gmnm_fso.h"
#include "fst/prune_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/dicnum_lines.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_build_internal.h"
#include "tokenize/fpat_builders.h"

namespace fpat_build {

WorkFile::WorkFile() {
  d_string *p = init_d_string(64);
  made = kx_tempfile(p, nullptr, nullptr) == 0;
  if (made) path = p->buffer;
  free_d_string(p);
}

WorkFile::~WorkFile() {
  if (made) remove_file_gene(path.c_str());
}

FILE *WorkFile::open(const char *mode) const {
  return made_or_report(*this) ? open_or_report(path.c_str(), mode) : nullptr;
}

bool number_accepted(const std::string &line, const std::string &number, int32_t *value) {
  const std::string probe = "e," + number;
  std::string word;
  int32_t type = 0;
  const dicnum_line_status status =
      parse_dicnum_line(probe.c_str(), probe.size(), 1, ',', 0, word, &type);
  if (value) *value = type;
  if (status != DICNUM_LINE_BAD_NUMBER) return true;
  pup_exeption(KX_LEVEL_ERROR, dicnum_line_message(status, ',', line.c_str()).c_str());
  return false;
}

bool EntryValues::all_different() {
  std::sort(values_.begin(), values_.end());
  return std::adjacent_find(values_.begin(), values_.end()) == values_.end();
}

namespace {

using Entry = WordEntries::Entry;

// Whether the bytes of a from `depth` on come after those of b.
bool after(const Entry &a, const Entry &b, size_t depth, const unsigned char *bytes) {
  const size_t n = std::min(a.length, b.length);
  for (size_t i = depth; i < n; ++i) {
    const unsigned char x = bytes[a.offset + i], y = bytes[b.offset + i];
    if (x != y) return x > y;
  }
  return a.length > b.length;
}

// Few entries that share their first `depth` bytes, sorted by the rest;
// equal ones keep their order.
void insertion_sort(Entry *a, size_t n, size_t depth, const unsigned char *bytes) {
  for (size_t i = 1; i < n; ++i) {
    const Entry e = a[i];
    size_t j = i;
    for (; j > 0 && after(a[j - 1], e, depth, bytes); --j) a[j] = a[j - 1];
    a[j] = e;
  }
}

}  // namespace

// A radix sort on the bytes, from the first: each range of entries that
// share their first bytes is dealt out by its next byte (the words that end
// there first), in order, so equal words keep their order; small ranges go
// by insertion. Comparisons of whole words cost more, and the input's own
// order (a dictionary's, by locale) is far from byte order.
void WordEntries::sort() {
  constexpr size_t kSmall = 24;
  struct Range {
    size_t first;
    size_t count;
    size_t depth;
  };
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
  std::vector<Entry> scratch;
  std::vector<Range> todo;
  if (entries.size() > 1) todo.push_back({0, entries.size(), 0});
  while (!todo.empty()) {
    const Range r = todo.back();
    todo.pop_back();
    Entry *a = entries.data() + r.first;
    if (r.count <= kSmall) {
      insertion_sort(a, r.count, r.depth, b);
      continue;
    }
    // Bucket 0 holds the words that end at this depth (all equal).
    auto bucket = [&](const Entry &e) -> unsigned {
      return r.depth < e.length ? b[e.offset + r.depth] + 1u : 0u;
    };
    size_t count[257] = {};
    for (size_t i = 0; i < r.count; ++i) ++count[bucket(a[i])];
    const unsigned one = bucket(a[0]);
    if (count[one] == r.count) {
      // One next byte for all: nothing to deal out.
      if (one != 0) todo.push_back({r.first, r.count, r.depth + 1});
      continue;
    }
    size_t place[257];
    size_t at = 0;
    for (unsigned k = 0; k < 257; ++k) {
      place[k] = at;
      if (k != 0 && count[k] > 1) todo.push_back({r.first + at, count[k], r.depth + 1});
      at += count[k];
    }
    if (scratch.size() < r.count) scratch.resize(r.count);
    for (size_t i = 0; i < r.count; ++i) scratch[place[bucket(a[i])]++] = a[i];
    std::copy(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(r.count), a);
  }
}

namespace {

// The words and values of a dictionary-builder file, in the file's order.
bool read_entries(const char *path, char sep, int32_t format, WordEntries &out) {
  FILE *stream = open_or_report(path, "r");
  if (!stream) return false;
  std::string word;
  int32_t type = 0;
  const bool read = each_line(stream, [&](const std::string &line) {
    if (line.empty()) return true;
    const dicnum_line_status status =
        parse_dicnum_line(line.data(), line.size(), 1, sep, format, word, &type);
    if (status != DICNUM_LINE_OK) {
      pup_exeption(KX_LEVEL_ERROR, dicnum_line_message(status, sep, line.c_str()).c_str());
      return false;
    }
    // An empty word marks no state, as in the block builder.
    if (!word.empty()) out.add(word.data(), word.size(), type);
    return true;
  });
  std::fclose(stream);
  return read;
}

// The finished states of the one-pass build, found again by their value
// and moves: an open-addressed table of state numbers, the moves kept side
// by side. Cheaper than a map keyed by a signature string, which cost an
// allocation, a copy and a byte hash for every state.
class Register {
 public:
  using Move = std::pair<unsigned char, uint32_t>;
  struct Done {
    int32_t type;
    uint32_t first;  // its moves in `moves`
    uint32_t count;
    uint32_t hash;
  };
  std::vector<Done> done;
  std::vector<Move> moves;

  explicit Register(size_t expected) {
    size_t room = 64;
    while (room < 2 * expected) room *= 2;
    slots_.assign(room, 0);
    done.reserve(expected);
    moves.reserve(expected);
  }

  // The number of the finished state equal to (type, moves), which is
  // added when there is none.
  uint32_t find_or_add(int32_t type, const std::vector<Move> &state) {
    const uint32_t hash = hash_of(type, state);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
      const Done &d = done[slots_[i] - 1];
      if (d.hash == hash && d.type == type && d.count == state.size() &&
          std::equal(state.begin(), state.end(), moves.begin() + d.first))
        return slots_[i] - 1;
    }
    const auto id = static_cast<uint32_t>(done.size());
    done.push_back({type, static_cast<uint32_t>(moves.size()),
                    static_cast<uint32_t>(state.size()), hash});
    moves.insert(moves.end(), state.begin(), state.end());
    slots_[i] = id + 1;
    if (2 * done.size() > slots_.size()) grow();
    return id;
  }

 private:
  std::vector<uint32_t> slots_;  // state number + 1, 0 when free

  static uint32_t hash_of(int32_t type, const std::vector<Move> &state) {
    uint64_t h = static_cast<uint32_t>(type) * 0x9E3779B97F4A7C15ull;
    for (const auto &[letter, to] : state)
      h = (h ^ (static_cast<uint64_t>(to) << 8 | letter)) * 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(h ^ h >> 32);
  }

  void grow() {
    std::vector<uint32_t> wider(2 * slots_.size(), 0);
    const size_t mask = wider.size() - 1;
    for (uint32_t id = 0; id < done.size(); ++id) {
      size_t i = done[id].hash & mask;
      while (wider[i] != 0) i = (i + 1) & mask;
      wider[i] = id + 1;
    }
    slots_.swap(wider);
  }
};

}  // namespace

AT_L13 *numbered_tree_of_file(const char *path, char sep, int32_t format) {
  WordEntries sorted;
  if (!read_entries(path, sep, format, sorted)) return nullptr;
  // In byte order each word leaves the path of the one before where they
  // differ, so the tree grows without a search.
  sorted.sort();
  const auto &entries = sorted.entries;
  // A later equal word with another value is reported by the path adder.
  AT_L13 *aut = init_at_l13(1024);
  add_state_atl13(aut);
  std::vector<uint32_t> along{0};  // the states along the previous word
  std::string_view previous;
  bool first = true;
  for (const Entry &e : entries) {
    const std::string_view w = sorted.view(e);
    if (!first && previous == w) {
      add_path_tree_len_atl13(aut, 0, w.data(), e.length, e.value);
      continue;
    }
    size_t common = 0;
    while (common < previous.size() && common < w.size() && previous[common] == w[common])
      ++common;
    along.resize(common + 1);
    uint32_t s = along[common];
    for (size_t i = common; i < w.size(); ++i) {
      const uint32_t count = add_state_atl13(aut);
      const auto byte = static_cast<unsigned char>(w[i]);
      if (count == 0 || add_tr_atl13_ordered(aut, s, byte, count - 1) == 0) {
        rm_at_l13(aut, 0);
        return nullptr;
      }
      s = count - 1;
      along.push_back(s);
    }
    aut->state[s].type = e.value;
    previous = w;
    first = false;
  }
  aut->prop->minimal = PROP_FALSE;
  set_listed_props_at_l13(aut);
  return aut;
}

AT_L13 *minimal_of_sorted_file(const char *path, char sep, int32_t format) {
  WordEntries words;
  if (!read_entries(path, sep, format, words)) return nullptr;
  return minimal_of_words(words, path);
}

AT_L13 *minimal_of_words(WordEntries &words, const char *name) {
  words.sort();
  // Words in byte order: once a word leaves the path of the one before, the
  // states below the parting point take no more words, so each is replaced
  // by an equal finished state (same value, same moves) or finished itself.
  // The register finds equal states; what it holds is then the minimal
  // automaton, without a tree or a refinement.
  struct Open {
    int32_t type = 0;
    std::vector<Register::Move> moves;  // the last one open
  };
  // A minimal automaton has fewer states than its words once they share
  // endings; the register grows when it has more.
  Register reg(words.entries.size() / 2 + 16);
  // The states along the previous word, root first: `depth` + 1 of them
  // in use, the others kept for their moves' room.
  std::vector<Open> open(1);
  size_t depth = 0;
  // Finishes the open states below depth `keep`, each into its parent's last move.
  auto close_below = [&](size_t keep) {
    for (; depth > keep; --depth) {
      Open &state = open[depth];
      const uint32_t id = reg.find_or_add(state.type, state.moves);
      open[depth - 1].moves.back().second = id;
    }
  };
  std::string_view previous;
  for (const Entry &e : words.entries) {
    const std::string_view w = words.view(e);
    if (w.empty()) continue;  // marks no state
    size_t common = 0;
    while (common < previous.size() && common < w.size() && previous[common] == w[common])
      ++common;
    if (common == w.size() && common == previous.size()) {
      // The same word again: the first value counts.
      if (open[depth].type != e.value)
        report(KX_LEVEL_ERROR, "The automaton contains a path labeled \"%s\", associated with "
               "a terminal state of an incompatible type.\n", std::string(w).c_str());
      continue;
    }
    close_below(common);
    if (open.size() < w.size() + 1) open.resize(w.size() + 1);
    for (size_t i = common; i < w.size(); ++i) {
      open[depth].moves.emplace_back(static_cast<unsigned char>(w[i]), 0);
      ++depth;
      open[depth].type = 0;
      open[depth].moves.clear();
    }
    open[depth].type = e.value;
    previous = w;
  }
  close_below(0);
  // The root is finished last (no other state has its words): numbered
  // from the end, it is state 0.
  reg.find_or_add(open[0].type, open[0].moves);
  const std::vector<Register::Done> &done = reg.done;
  const auto count = static_cast<uint32_t>(done.size());
  const uint32_t root = count - 1;
  if (count > AT_L13_MAX_STATES) {
    report(KX_LEVEL_ERROR, "%s: too many states for AT_L13.\n", name);
    return nullptr;
  }
  AT_L13 *aut = init_at_l13(count);
  if (!aut || set_nb_states_at_l13(aut, count) == 0) {
    if (aut) rm_at_l13(aut, 0);
    return nullptr;
  }
  for (uint32_t id = count; id-- > 0;) {
    const uint32_t s = root - id;
    aut->state[s].type = done[id].type;
    for (uint32_t m = 0; m < done[id].count; ++m) {
      const auto &[letter, to] = reg.moves[done[id].first + m];
      if (add_tr_atl13_ordered(aut, s, letter, root - to) == 0) {
        rm_at_l13(aut, 0);
        return nullptr;
      }
    }
  }
  set_listed_props_at_l13(aut);
  aut->prop->minimal = PROP_TRUE;
  return aut;
}

FSOBJECT *numbered_reverse_of_file(const char *path, int32_t format, EntryValues &values,
                                   bool wildcard, bool insensitive) {
  const bool tree = values.all_different();
  AT_L13 *aut = tree ? numbered_tree_of_file(path, ',', format) : dicnum_of_file(path, ',', format);
  if (!aut) return nullptr;
  if (wildcard) return minimal_pruned(with_wildcards(at_l13_to_fsobject(aut), insensitive, 1));
  // Every state of the tree leads to an entry: there is nothing to prune.
  return tree ? at_l13_to_fsobject(aut) : pruned_pattern(aut);
}

bool made_or_report(const WorkFile &file) {
  if (!file.made)
    report(KX_LEVEL_ERROR, "%s: cannot open file for writing\n", "temporary working file");
  return file.made;
}

ParkedForward::ParkedForward(fpat *set) : set_(set) {
  FSOBJECT *forward = set->forward_fso;
  parked_ = file_.made && forward && park_fso(file_.c_str(), forward);
  if (parked_) {
    set->forward_fso = nullptr;
    rm_fsobject(forward);
  }
}

bool ParkedForward::restore() {
  if (!parked_) return true;
  parked_ = false;
  set_->forward_fso = load_fsobject(file_.c_str());
  if (!set_->forward_fso) return false;
  set_->forward_fso->ref_count++;
  return true;
}

TR_D143 *numbering_reverse(fpat *set, AT_L13 *reversed) {
  TR_D143 *numbering = numbering_of(reversed);
  rm_at_l13(reversed, 0);
  if (!numbering) return nullptr;
  set->reverse_aut = tr_d143_to_fsobject(numbering);
  set->reverse_aut->ref_count++;
  return numbering;
}

void report(int32_t level, const char *format, const char *argument) {
  d_string *text = init_sprintf_d_string(format, argument);
  pup_exeption(level, text->buffer);
  free_d_string(text);
}

void report_unable_to_open(const char *path) { report(KX_LEVEL_ERROR, "Unable to open %s.", path); }

FILE *open_or_report(const char *path, const char *mode) {
  FILE *stream = path ? std::fopen(path, mode) : nullptr;
  if (!stream) report_unable_to_open(path ? path : "(none)");
  return stream;
}

std::string ascii_lower(std::string text) {
  for (char &c : text) c = ascii_lower(c);
  return text;
}

fpat *with_forward_fpat(FSOBJECT *pattern) {
  fpat *f = init_fpat();
  f->failure_tab = init_dl_tab(2 * (pattern->nb_states ? pattern->nb_states : 1));
  int32_t count = 0;
  f->forward_fso = build_forward_fso_fpat(f->failure_tab, &count, pattern);
  f->forward_fso->ref_count++;
  f->failure_count = static_cast<uint32_t>(count);
  return f;
}

FSOBJECT *minimal_pruned(FSOBJECT *automaton) {
  gmnm_fso(automaton, 1, nullptr, nullptr, nullptr);
  FSOBJECT *pruned = prune_fso(automaton, 0);
  rm_fsobject(automaton);
  return pruned;
}

FSOBJECT *pruned_pattern(AT_L13 *aut) {
  FSOBJECT *wrapped = at_l13_to_fsobject(aut);
  FSOBJECT *pruned = prune_fso(wrapped, 0);
  rm_fsobject(wrapped);
  return pruned;
}

FSOBJECT *with_wildcards(FSOBJECT *automaton, bool insensitive, int32_t first_value) {
  FSOBJECT *expanded = subsitute_question_fso_fpat(automaton, insensitive ? 1 : 0);
  rm_fsobject(automaton);
  if (!expanded) return nullptr;
  FSOBJECT *det = det_fsobject(nullptr, expanded, first_value);
  rm_fsobject(expanded);
  return det;
}

AT_L13 *dicnum_of_file(const char *path, char sep, int32_t format) {
  FILE *stream = open_or_report(path, "r");
  if (!stream) return nullptr;
  AT_L13 *aut = dicnum_aut(stream, sep, DICNUM_DEFAULT_BLOCK, format);
  std::fclose(stream);
  return aut;
}

AT_L13 *dicnum_builder_of_file(const char *path, char sep, int32_t format, int32_t save_ram) {
  dicnum_builder *builder = init_dicnum_builder();
  set_sep_dicnum_builder(builder, sep);
  set_block_size_dicnum_builder(builder, DICNUM_DEFAULT_BLOCK);
  set_fixed_type_dicnum_builder(builder, format);
  set_save_ram_dicnum_builder(builder, save_ram);
  AT_L13 *aut = set_file_dicnum_builder(builder, path) ? dicnum_aut_new(builder) : nullptr;
  rm_dicnum_builder(builder, builder->owner_tag);
  return aut;
}

TR_D143 *numbering_of(AT_L13 *words) {
  TR_L143 *ordered = init_tr_l143(words->nb_states ? words->nb_states : 1);
  TR_D143 *numbering = nullptr;
  if (order_atl13_trl143(ordered, words)) numbering = tr_l143_to_tr_d143(ordered, nullptr, 0);
  rm_tr_l143(ordered, 0);
  return numbering;
}

bool park_fso(const char *path, FSOBJECT *fso) {
  FILE *stream = open_or_report(path, "wb");
  if (!stream) return false;
  write_file_type(stream, 106, T_FSOBJECT);
  fso->write(fso, stream);
  bool ok = std::ferror(stream) == 0;
  if (std::fclose(stream) != 0) ok = false;
  if (!ok) report(KX_LEVEL_ERROR, "Unable to write %s.", path);
  return ok;
}

}  // namespace fpat_build

bool fpat_build::close_written(FILE *stream, const char *path) {
  bool ok = std::ferror(stream) == 0;
  if (std::fclose(stream) != 0) ok = false;
  if (!ok) report(KX_LEVEL_ERROR, "Unable to write %s.", path);
  return ok;
}

FSOBJECT *lowered_fso_fpat(FSOBJECT *automaton) {
  const uint32_t n = automaton->nb_states;
  AT_L13 *copy = init_at_l13(n ? n : 1);
  void *cursor = automaton->getTransX(automaton);
  for (uint32_t s = 0; s < n; ++s) add_state_atl13(copy);
  for (uint32_t s = 0; s < n; ++s) {
    copy->state[s].type = automaton->stateType(automaton, s);
    for (void *c = automaton->firstTransX(automaton, cursor, s); c;
         c = automaton->nextTransX(automaton, cursor)) {
      uint32_t label = automaton->labelX(automaton, cursor, 0);
      if (label > 255) continue;  // a byte acceptor has no other labels
      uint32_t to = automaton->arrStateX(automaton, cursor);
      add_tr_atl13_ordered(copy, s, fpat_build::ascii_lower(static_cast<char>(label)) & 0xFF, to);
    }
  }
  automaton->freeTransX(automaton, cursor);
  // Wrapped once filled: the wrapper takes the counts as they are.
  FSOBJECT *out = at_l13_to_fsobject(copy);
  props *sp = automaton->props(automaton);
  props *op = out->props(out);
  if (sp && op) {
    op->start_anchor = sp->start_anchor;
    op->end_anchor = sp->end_anchor;
    op->anchor_mark = sp->anchor_mark;
    if (sp->default_band == 0 && sp->defaults && op->defaults) {
      op->default_band = 0;
      op->defaults[0] = sp->defaults[0];
    }
    op->acyclic = sp->acyclic;
    op->det = PROP_UNKNOWN;
  }
  FSOBJECT *det = det_fsobject(nullptr, out, 1);
  rm_fsobject(out);
  if (!det) return nullptr;
  FSOBJECT *result = fpat_build::minimal_pruned(det);
  if (result && sp && result->props(result)) result->props(result)->acyclic = sp->acyclic;
  return result;
}
