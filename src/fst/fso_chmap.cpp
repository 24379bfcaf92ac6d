#include "fst/fso_chmap.h"

#include <string>
#include <vector>

#include "encodings/chmap_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "fst/det_fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/prune_fso.h"

namespace {

constexpr uint32_t kNone = 100000000;

struct rewriter {
  FSOBJECT *source;
  FSOBJECT *out;
  hash_long *states;  // source state -> new state
  std::vector<uint32_t> labels;

  // Layouts differ in what addState answers (the new number or the new
  // count); states are consecutive, so the count before the call is the
  // new state's number.
  uint32_t new_state() {
    const uint32_t number = nbStates_fsobject(out);
    out->addState(out);
    return number;
  }

  // The new state of a source state, made on first need with the source
  // state's own type, so that a state no transition reaches keeps it too.
  uint32_t state_of(uint32_t s) {
    uint32_t ns = get_info_hash_long(s, states);
    if (ns != kNone) return ns;
    ns = new_state();
    out->setStateType(out, ns, source->stateType(source, s));
    add_elt_hash_long(states, s, ns);
    return ns;
  }

  // One path of one transition per byte from `from` to the new state of the
  // source arrival.
  void add_path(uint32_t from, const std::string &bytes, uint32_t arrival) {
    uint32_t at = from;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const bool last = i + 1 == bytes.size();
      uint32_t next;
      if (last) {
        next = state_of(arrival);
      } else {
        next = new_state();
        out->setStateType(out, next, 0);
      }
      labels[0] = static_cast<unsigned char>(bytes[i]);
      out->addTrans(out, at, labels.data(), next);
      at = next;
    }
  }
};

// The bytes of one alternative character in the target encoding; the byte
// itself when there is no map or the conversion fails or gives nothing.
std::string encode(unsigned char v, kx_encoding source_id, kx_encoding target_id,
                   const chmap *map, d_ustring *units, d_string *bytes) {
  std::string self(1, static_cast<char>(v));
  if (map == nullptr) return self;
  const char in[2] = {static_cast<char>(v), 0};
  units->length = 0;
  if (!touni_map_chmap(units, nullptr, in, 1, source_id, map) || units->length == 0) return self;
  bytes->length = 0;
  if (!fromuni_map_chmap_with_len(bytes, nullptr, units->units, units->length, target_id, map) ||
      bytes->length == 0)
    return self;
  return std::string(bytes->buffer, bytes->length);
}

}  // namespace

FSOBJECT *fso_chmap(FSOBJECT *source, const hash_string *replacements, kx_encoding source_id,
                    kx_encoding target_id, const chmap *map) {
  if (source == nullptr || nbStates_fsobject(source) == 0) return nullptr;
  const uint32_t bands = source->spaceDim(source);
  std::vector<ALPH_O *> alphs(bands);
  for (uint32_t b = 0; b < bands; ++b) alphs[b] = source->getAlph(source, b);
  FSOBJECT *scratch = init_fso_from_model(bands, alphs.data(), 0);
  if (scratch == nullptr) return nullptr;
  if (scratch->setAlph != nullptr)
    for (uint32_t b = 0; b < bands; ++b) scratch->setAlph(scratch, b, alphs[b]);

  rewriter rw{source, scratch, init_hash_long(10000), std::vector<uint32_t>(bands, kNone)};
  d_ustring *units = init_d_ustring(8);
  d_string *bytes = init_d_string(8);
  d_string *alternatives = init_d_string(8);
  void *cursor = source->getTransX(source);
  const uint32_t n = nbStates_fsobject(source);
  for (uint32_t s = 0; s < n; ++s) {
    const uint32_t ns = rw.state_of(s);
    for (void *t = source->firstTransX(source, cursor, s); t != nullptr;
         t = source->nextTransX(source, cursor)) {
      const auto b = static_cast<unsigned char>(source->labelX(source, cursor, 0));
      const uint32_t arrival = source->arrStateX(source, cursor);
      std::string alts(1, static_cast<char>(b));
      if (replacements != nullptr) {
        const char key[2] = {static_cast<char>(b), 0};
        alternatives->length = 0;
        if (b != 0) get_string_hash_string(alternatives, key, replacements);
        if (alternatives->length > 0) alts.assign(alternatives->buffer, alternatives->length);
      }
      // Alternatives are parallel paths, each starting again at ns.
      for (unsigned char v : alts)
        rw.add_path(ns, encode(v, source_id, target_id, map, units, bytes), arrival);
    }
  }
  source->freeTransX(source, cursor);
  free_d_ustring(units);
  free_d_string(bytes);
  free_d_string(alternatives);
  free_hash_long(rw.states);

  FSOBJECT *det = det_fsobject(nullptr, scratch, 1);
  scratch->rmO(scratch, 0);
  if (det == nullptr) return nullptr;
  gmnm_fso(det, 0, nullptr, nullptr, nullptr);
  FSOBJECT *pruned = prune_fso(det, 0);
  det->rmO(det, 0);
  return pruned;
}
