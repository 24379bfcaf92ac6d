// Recursive expansion of automata named by labels.
#include "grammar/rtn/rtn_expand.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/props.h"
#include "fst/union_fso.h"
#include "grammar/rtn/rtn_walk.h"
#include "grammar/treg/treg.h"

using namespace rtn_detail;

namespace {

// The empty label of a band: its epsilon, else '0' for bytes, 0 for
// numbers, "<E>" for texts.
uint32_t empty_label(FSOBJECT *fso, uint32_t band) {
  props *p = fso->props(fso);
  if (p != nullptr && band < p->dim && p->epsilon[band] != ABSENT) return p->epsilon[band];
  ALPH_O *alph = fso->getAlph(fso, band);
  if (alph == nullptr) return 0;
  switch (alph->kind) {
    case ALPH_KIND_CHAR: return 48;
    case ALPH_KIND_INT:
    case ALPH_KIND_FLOAT: return 0;
    default: return alph->inAddString(alph, "<E>");
  }
}

bool is_int_band(FSOBJECT *fso, uint32_t band) {
  ALPH_O *alph = fso->getAlph(fso, band);
  return alph != nullptr && alph->kind == ALPH_KIND_INT;
}

// The result emptied and given the source's states and types; its props a
// copy of the source's with determinism, minimality and subsequentiality
// unknown and every unset epsilon label the band's empty label. The empty
// labels.
std::vector<uint32_t> start_result(FSOBJECT *result, FSOBJECT *source) {
  result->clear(result);
  uint32_t bands = source->spaceDim(source);
  std::vector<uint32_t> empty(bands);
  for (uint32_t b = 0; b < bands; ++b) empty[b] = empty_label(source, b);
  props *rp = result->props(result);
  cp_props(rp, source->props(source));
  rp->det = PROP_UNKNOWN;
  rp->minimal = source->props(source)->minimal == PROP_FALSE ? PROP_FALSE : PROP_UNKNOWN;
  for (uint32_t b = 0; b < rp->dim; ++b) {
    rp->subsequential[b] = PROP_UNKNOWN;
    if (rp->epsilon[b] == ABSENT) rp->epsilon[b] = empty[b];
  }
  for (uint32_t s = 0; s < source->nb_states; ++s) {
    result->addState(result);
    int32_t type = source->stateType(source, s);
    if (type) result->setStateType(result, s, type);
  }
  return empty;
}

// Whether the sub-automaton can stand for a transition; a warning naming
// the label when it cannot.
bool spliceable(FSOBJECT *sub, const std::string &text) {
  bool any_final = false;
  for (uint32_t u = 0; u < sub->nb_states; ++u) any_final = any_final || sub->stateType(sub, u) != 0;
  if (sub->nb_states > 0 && any_final && sub->stateType(sub, 0) == 0) return true;
  std::string message = text + (any_final ? ": the automaton's start state is final, nothing inserted.\n"
                                          : ": the automaton has no final state, nothing inserted.\n");
  pup_exeption(1, message.c_str());
  return false;
}

// The sub-automaton's default band and labels when the result has none.
void take_defaults(FSOBJECT *result, FSOBJECT *sub) {
  props *rp = result->props(result), *sp = sub->props(sub);
  if (rp->default_band == ABSENT && sp->default_band != ABSENT) {
    rp->default_band = sp->default_band;
    for (uint32_t b = 0; b < rp->dim && b < sp->dim; ++b) rp->defaults[b] = sp->defaults[b];
  }
}

// The state's transitions (label vector, arrival), read before the caller
// adds anything.
std::vector<std::pair<std::vector<uint32_t>, uint32_t>> moves_of(FSOBJECT *source, void *c, uint32_t state,
                                                                 uint32_t bands) {
  std::vector<std::pair<std::vector<uint32_t>, uint32_t>> moves;
  std::vector<uint32_t> labels(bands + 1);
  for (void *p = source->firstTransX(source, c, state); p; p = source->nextTransX(source, c)) {
    source->labelsX(source, labels.data(), c);
    moves.emplace_back(std::vector<uint32_t>(labels.begin(), labels.begin() + bands), source->arrStateX(source, c));
  }
  return moves;
}

// Names being expanded, outermost first (one expansion at a time per thread).
thread_local std::vector<std::string> expanding;

struct expander {
  rtn_test_fn test;
  rtn_loader_fn loader;
  int32_t one_level;
  void *user;
  bool failed = false;

  FSOBJECT *expand(FSOBJECT *source) {
    FSOBJECT *result = init_fso_from_fso_model(source, 1);
    if (result == nullptr) return nullptr;
    uint32_t bands = source->spaceDim(source);
    std::vector<uint32_t> empty = start_result(result, source);
    uint32_t n = source->nb_states;
    ALPH_O *alph0 = source->getAlph(source, 0);
    void *c = source->getTransX(source);
    for (uint32_t i = 0; i < n && !failed; ++i) {
      for (auto &[l, t] : moves_of(source, c, i, bands)) {
        std::string text = text_of(alph0, l[0]);
        if (!test(text.c_str(), user)) {
          result->addTrans(result, i, l.data(), t);
          continue;
        }
        if (std::find(expanding.begin(), expanding.end(), text) != expanding.end()) {
          std::string message = "Recursive reference to " + text + ".\n";
          pup_exeption(0, message.c_str());
          failed = true;
          break;
        }
        FSOBJECT *sub = loader(nullptr, text.c_str(), source, user);
        if (sub == nullptr) continue;
        if (!one_level) {
          expanding.push_back(text);
          FSOBJECT *flat = expand(sub);
          expanding.pop_back();
          rm_fsobject(sub);
          sub = flat;
          if (failed || sub == nullptr) {
            if (sub) rm_fsobject(sub);
            break;
          }
        }
        splice(result, sub, i, t, l, empty, text);
        rm_fsobject(sub);
      }
    }
    source->freeTransX(source, c);
    if (failed) {
      rm_fsobject(result);
      return nullptr;
    }
    return result;
  }

  void splice(FSOBJECT *result, FSOBJECT *sub, uint32_t i, uint32_t t, const std::vector<uint32_t> &l,
              const std::vector<uint32_t> &empty, const std::string &text) {
    uint32_t m = sub->nb_states;
    if (!spliceable(sub, text)) return;
    take_defaults(result, sub);
    props *rp = result->props(result);
    uint32_t bands = static_cast<uint32_t>(l.size());
    void *c = sub->getTransX(sub);
    std::vector<uint32_t> number(m, ABSENT);
    std::vector<bool> leaves(m, false);
    number[0] = i;
    for (uint32_t u = 0; u < m; ++u) leaves[u] = sub->firstTransX(sub, c, u) != nullptr;
    for (uint32_t u = 1; u < m; ++u) {
      if (sub->stateType(sub, u) != 0 && !leaves[u])
        number[u] = t;
      else
        number[u] = result->addState(result) - 1;
    }
    std::vector<uint32_t> labels(bands + 1);
    for (uint32_t u = 0; u < m; ++u) {
      if (u > 0 && sub->stateType(sub, u) != 0 && leaves[u]) {
        result->addTrans(result, number[u], empty.data(), t);
        rp->epsilon_trans = PROP_TRUE;
      }
      for (void *p = sub->firstTransX(sub, c, u); p; p = sub->nextTransX(sub, c)) {
        sub->labelsX(sub, labels.data(), c);
        if (u == 0)
          for (uint32_t b = 1; b < bands; ++b) {
            if (is_int_band(result, b))
              labels[b] = labels[b] + l[b];
            else if (l[b] != empty[b])
              labels[b] = l[b];
          }
        result->addTrans(result, number[u], labels.data(), number[sub->arrStateX(sub, c)]);
      }
    }
    sub->freeTransX(sub, c);
  }
};

FSOBJECT *load_named(const std::string &name, bool located) {
  d_string *path = init_d_string(name.size() + 16);
  if (!resolve_resource_treg(name.c_str(), path)) {
    free_d_string(path);
    return nullptr;
  }
  std::string file = get_buff_d_string(path);
  free_d_string(path);
  std::string where = located ? std::string("[") + __FILE__ + "," + std::to_string(__LINE__) + ",get_fso_files] error 0.\n" : "";
  FILE *stream = fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    std::string message = where + "I can't open " + name + (located ? ".\n" : ".");
    pup_exeption(0, message.c_str());
    return nullptr;
  }
  int32_t family = kx_read_int32_t(stream), type = kx_read_int32_t(stream);
  FSOBJECT *fso = nullptr;
  if (feof(stream) || family != KX_FAMILY_ENGINE || type != T_FSOBJECT) {
    std::string message = where + "Unknown file type in " + name + (located ? ".\n" : ".");
    pup_exeption(0, message.c_str());
  } else {
    fso = read_fsobject(stream);
  }
  p_fclose(stream);  // retires the stream's cookies with it
  return fso;
}

std::string file_name(const rtn_files_params *p, const std::string &name) {
  std::string f = p->prefix ? p->prefix : "";
  f += name;
  if (p->suffix) f += std::string(".") + p->suffix;
  return f;
}

FSOBJECT *finish(FSOBJECT *buffer, FSOBJECT *fso, FSOBJECT *source) {
  if (fso == nullptr) return nullptr;
  uint32_t bands = std::min(fso->spaceDim(fso), source->spaceDim(source));
  for (uint32_t b = 0; b < bands; ++b) unify_alph_o_for_fso(fso, source->getAlph(source, b), b);
  if (buffer == nullptr) return fso;
  cp_fso(buffer, fso);
  rm_fsobject(fso);
  return buffer;
}

}  // namespace

FSOBJECT *rtn_onelevel_fso_buff(FSOBJECT *result, FSOBJECT *source, rtn_test_fn test, rtn_loader_fn loader,
                                FSOBJECT *sub, void *user) {
  std::vector<uint32_t> empty = start_result(result, source);
  uint32_t bands = source->spaceDim(source);
  ALPH_O *alph0 = source->getAlph(source, 0);
  uint32_t epsilon0 = source->props(source)->epsilon[0];
  std::vector<uint32_t> labels(bands + 1);
  void *c = source->getTransX(source);
  for (uint32_t i = 0; i < source->nb_states; ++i) {
    for (auto &[l, t] : moves_of(source, c, i, bands)) {
      std::string text = text_of(alph0, l[0]);
      if (l[0] == epsilon0 || !test(text.c_str(), user)) {
        result->addTrans(result, i, l.data(), t);
        continue;
      }
      if (loader(sub, text.c_str(), source, user) == nullptr || !spliceable(sub, text)) continue;
      take_defaults(result, sub);
      uint32_t m = sub->nb_states, f = ABSENT;
      bool several = false;
      for (uint32_t u = 0; u < m; ++u)
        if (sub->stateType(sub, u) != 0) {
          several = several || f != ABSENT;
          if (f == ABSENT) f = u;
        }
      if (several) {
        pup_exeption(0, "TODO: insertion of an automatonwith multiple terminal states.");
        continue;
      }
      uint32_t base = result->nb_states - 1;
      const uint32_t to = t;  // a structured binding cannot be captured everywhere
      auto number = [&](uint32_t u) { return u == 0 ? i : u == f ? to : u < f ? base + u : base + u - 1; };
      for (uint32_t u = 1; u + 1 < m; ++u) result->addState(result);
      void *sc = sub->getTransX(sub);
      for (uint32_t u = 0; u < m; ++u)
        for (void *p = sub->firstTransX(sub, sc, u); p; p = sub->nextTransX(sub, sc)) {
          labels[0] = sub->labelX(sub, sc, 0);
          for (uint32_t b = 1; b < bands; ++b) labels[b] = u == 0 ? l[b] : empty[b];
          result->addTrans(result, number(u), labels.data(), number(sub->arrStateX(sub, sc)));
        }
      sub->freeTransX(sub, sc);
    }
  }
  source->freeTransX(source, c);
  return result;
}

FSOBJECT *rtn_weight_fso(FSOBJECT *source, rtn_test_fn test, rtn_loader_fn loader, int32_t one_level, void *user) {
  expander e{test, loader, one_level, user};
  return e.expand(source);
}

int32_t string_is_rec(const char *text, char open, char close) {
  if (text[0] != open) return 0;
  return close == 0 || strchr(text + 1, close) != nullptr;
}

int32_t is_rec_files(const char *text, void *params) {
  auto *p = static_cast<rtn_files_params *>(params);
  size_t n = strlen(text);
  return n >= 2 && text[0] == p->open && text[n - 1] == p->close;
}

int32_t is_rec_files_sed(const char *text, void *params) {
  auto *p = static_cast<rtn_files_params *>(params);
  size_t n = strlen(text);
  return n >= 2 && ((text[0] == p->open && text[n - 1] == p->close) || (text[0] == p->open2 && text[n - 1] == p->close2));
}

FSOBJECT *get_fso_files(FSOBJECT *buffer, const char *text, FSOBJECT *source, void *params) {
  auto *p = static_cast<rtn_files_params *>(params);
  std::string t = text;
  std::string name = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
  return finish(buffer, load_named(file_name(p, name), false), source);
}

FSOBJECT *get_fso_files_sed(FSOBJECT *buffer, const char *text, FSOBJECT *source, void *params) {
  auto *p = static_cast<rtn_files_params *>(params);
  if (text[0] == p->open) return get_fso_files(buffer, text, source, params);
  std::string t = text;
  size_t i = 1, end = t.find_first_of(std::string(1, p->close2) + "(:", 1);
  if (end == std::string::npos) end = t.size();
  FSOBJECT *fso = finish(nullptr, load_named(file_name(p, t.substr(i, end - i)), true), source);
  if (fso == nullptr) return nullptr;
  ALPH_O *alph = source->getAlph(source, 0);
  i = end;
  while (i < t.size() && (t[i] == '(' || t[i] == ':')) {
    size_t k = i + 1, key_end = t.find_first_of("=),]", k);
    if (key_end == std::string::npos || t[key_end] != '=') break;
    size_t v = key_end + 1, value_end = t.find_first_of("),]", v);
    if (value_end == std::string::npos) break;  // a value ended by the text's end is not applied
    std::string key = t.substr(k, key_end - k), value = t.substr(v, value_end - v);
    uint32_t from = find_text(alph, key);
    if (from != ABSENT) replace_let_fso(fso, from, add_text(fso->getAlph(fso, 0), value), 0);
    if (t[value_end] != ')') break;
    i = value_end + 1;
  }
  if (buffer == nullptr) return fso;
  cp_fso(buffer, fso);
  rm_fsobject(fso);
  return buffer;
}

FSOBJECT *rtn_files_fso(FSOBJECT *source, char open, char close, const char *prefix, const char *suffix) {
  rtn_files_params p{open, close, 0, 0, prefix, suffix, source};
  return rtn_weight_fso(source, is_rec_files, get_fso_files, 0, &p);
}

FSOBJECT *rtn_files_fso_sed(FSOBJECT *source, char open, char close, char open2, char close2, const char *prefix,
                            const char *suffix) {
  rtn_files_params p{open, close, open2, close2, prefix, suffix, source};
  return rtn_weight_fso(source, is_rec_files_sed, get_fso_files_sed, 0, &p);
}

FSOBJECT *de_recursivize_fso(FSOBJECT *source, char open, char close) {
  FSOBJECT *result = init_fso_from_fso_model(source, 1);
  if (result == nullptr) return nullptr;
  result->clear(result);
  uint32_t bands = source->spaceDim(source), n = source->nb_states;
  for (uint32_t s = 0; s < n; ++s) {
    result->addState(result);
    if (int32_t type = source->stateType(source, s)) result->setStateType(result, s, type);
  }
  ALPH_O *alph0 = source->getAlph(source, 0);
  void *c = source->getTransX(source);
  std::vector<uint32_t> labels(bands + 1);
  for (uint32_t i = 0; i < n; ++i)
    for (auto &[l, t] : moves_of(source, c, i, bands)) {
      std::string text = text_of(alph0, l[0]);
      if (!string_is_rec(text.c_str(), open, close)) {
        result->addTrans(result, i, l.data(), t);
        continue;
      }
      std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
      // The name with ".fso" first, then the name alone, both inside the
      // resource folders.
      d_string *path = init_d_string(name.size() + 16);
      std::string found;
      for (const std::string &candidate : {name + ".fso", name}) {
        if (!resolve_resource_treg(candidate.c_str(), path)) break;
        if (access(get_buff_d_string(path), R_OK) == 0) {
          found = get_buff_d_string(path);
          break;
        }
      }
      free_d_string(path);
      if (found.empty()) {
        std::string message = "cannot open the (recursive) file " + name + ".fso and " + name;
        pup_exeption(0, message.c_str());
        continue;
      }
      FILE *stream = fopen(found.c_str(), "rb");
      FSOBJECT *sub = nullptr;
      if (stream != nullptr) {
        int32_t family = kx_read_int32_t(stream), type = kx_read_int32_t(stream);
        if (!feof(stream) && family == KX_FAMILY_ENGINE && type == T_FSOBJECT) sub = read_fsobject(stream);
        p_fclose(stream);
      }
      if (sub == nullptr) {
        std::string message = "object in file " + found + " of incorrect type.";
        pup_exeption(0, message.c_str());
        continue;
      }
      sub = finish(nullptr, sub, source);
      uint32_t m = sub->nb_states, f = ABSENT, finals = 0;
      for (uint32_t u = 0; u < m; ++u)
        if (sub->stateType(sub, u) != 0) {
          ++finals;
          f = u;
        }
      if (finals == 1 && spliceable(sub, text)) {
        std::vector<uint32_t> number(m);
        for (uint32_t u = 0; u < m; ++u) number[u] = u == 0 ? i : u == f ? t : result->addState(result) - 1;
        void *sc = sub->getTransX(sub);
        for (uint32_t u = 0; u < m; ++u)
          for (auto &[sl, st] : moves_of(sub, sc, u, sub->spaceDim(sub))) {
            sl.resize(bands, 0);
            result->addTrans(result, number[u], sl.data(), number[st]);
          }
        sub->freeTransX(sub, sc);
      }
      rm_fsobject(sub);
    }
  source->freeTransX(source, c);
  return result;
}
