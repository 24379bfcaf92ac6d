// Outside bytes into fact rules: as a rules file (read_lei_fst_rules) and as
// rule-source text (build_lei_rules_fso, then compiled and run over a small
// item graph). Reports go to a hook that records and returns. Accepted
// rules must decode only labels inside their alphabet and survive a write
// and a read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/tei.h"

namespace {

void quiet(int32_t, const char *) {}

lei_fst_rules *read_bytes(const std::string &bytes) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  if (f == nullptr) return nullptr;
  lei_fst_rules *r = read_lei_fst_rules(f);
  p_fclose(f);
  return r;
}

std::string write_bytes(lei_fst_rules *r) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  write_lei_fst_rules(f, r);
  p_fclose(f);
  std::string out(buf, size);
  free(buf);
  return out;
}

void check(lei_fst_rules *r) {
  ALPH_O *L = r->fso == nullptr ? nullptr : r->fso->getAlph(r->fso, 0);
  const uint32_t count = L == nullptr ? 0 : L->nbStrings(L);
  for (uint32_t o = 0; o <= r->nb_outputs; ++o) {
    uint32_t c = 0, n = 0, pl = 0, pid = 0;
    const int32_t got = get_output_info_lei_fst_rules(&c, &n, &pl, &pid, o, r);
    if ((o < r->nb_outputs) != (got == 1)) abort();
    if (got == 1 && (c >= count || pl >= count)) abort();
  }
}

// The rules over a graph of every label the rules know, one word each.
void run(lei_fst_rules *r) {
  // Made seldom, since it is costly; renewed now and then, since it keeps an
  // alphabet copy for every rule set it has met.
  static lei_engine *e = nullptr;
  static uint32_t uses = 0;
  if (e == nullptr || ++uses % 256 == 0) {
    rm_lei_engine(e, nullptr, 0);
    e = init_lei_engine();
  }
  lei *o = init_lei();
  o->fst_rules = r;
  ++r->ref_count;
  tei *g = e->graph;
  release_tei(g, e);
  set_string_tei(g, "");
  ALPH_O *L = r->fso->getAlph(r->fso, 0);
  set_alph_tei(g, L, e);
  const uint32_t n = L->nbStrings(L) < 64 ? L->nbStrings(L) : 64;
  for (uint32_t i = 0; i < 2 * n; ++i) {
    tei_item *it = get_new_item_tei(g);
    it->label = i % (n == 0 ? 1 : n);
    it->weight = 1;
    set_fixed_range_tei_item(it, i / 2, i / 2 + 1);
    add_item_tei(g, it);
  }
  apply_fso_rules_lei(g, o, 0, e);
  for (uint32_t i = 0; i < g->nb_items; ++i)
    if (get_item_tei(g, i) == nullptr) abort();
  release_tei(g, e);
  rm_lei(o, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  if (lei_fst_rules *r = read_bytes(bytes)) {
    r->ref_count = 1;  // this harness's holding; the object's comes on top
    check(r);
    lei_fst_rules *back = read_bytes(write_bytes(r));
    if (back == nullptr || back->nb_outputs != r->nb_outputs) abort();
    rm_lei_fst_rules(back, 0);
    if (r->fso != nullptr) run(r);
    rm_lei_fst_rules(r, 0);
  }
  if (FSOBJECT *fso = build_lei_rules_fso(bytes.c_str(), nullptr)) {
    lei_fst_rules *r = fso_to_lei_fst_rules(fso, nullptr, nullptr);
    if (r == nullptr) abort();
    r->ref_count = 1;
    check(r);
    run(r);
    rm_lei_fst_rules(r, 0);
  }
  return 0;
}
