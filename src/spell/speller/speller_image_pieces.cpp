#include "spell/speller/speller_image_pieces.h"

#include "foundation/d_string.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "spell/speller/speller_report.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace sp_image {

namespace {
constexpr int32_t kCharsetKind = 3837483, kAutomatonKind = 23987483;
}

uint64_t fso_size(const FSOBJECT *fso) {
  if (fso == nullptr || fso->memFSO == nullptr || fso->serializeFSO == nullptr) return 0;
  return fso->memFSO(const_cast<FSOBJECT *>(fso));
}

void fso_part(am_image_writer &out, const piece &p, const FSOBJECT *fso) {
  auto *f = const_cast<FSOBJECT *>(fso);
  sub(out, p, [f](void *d) { f->serializeFSO(f, d); },
      [f](FILE *s) { return serialize_to_file_fsobject(s, f) != 0; });
}

uint64_t tokenizer_size(const tokenizer_o *tk) {
  if (tk == nullptr || tk->mem == nullptr || tk->serialize == nullptr) return 0;
  return mem_tokenizer_o(const_cast<tokenizer_o *>(tk));
}

void tokenizer_part(am_image_writer &out, const piece &p, const tokenizer_o *tk) {
  auto *t = const_cast<tokenizer_o *>(tk);
  sub(out, p, [t](void *d) { serialize_tokenizer_o(d, t); },
      [t](FILE *s) {
        if (t->serialize_to_file == nullptr) {
          serialize_to_file_tokenizer_o(s, t);  // reports that the kind has no direct form
          return false;
        }
        serialize_to_file_tokenizer_o(s, t);
        return ferror(s) == 0;
      });
}

void report_no_image(const std::string &part) {
  speller_report("%s has no memory image: nothing written.\n", part.c_str());
}

std::string fso_blocker(const FSOBJECT *fso, const char *name) {
  if (fso != nullptr && (fso->memFSO == nullptr || fso->serializeFSO == nullptr)) return name;
  return {};
}

std::string tokenizer_blocker(const tokenizer_o *tk, const char *name) {
  if (tk != nullptr && (tk->mem == nullptr || tk->serialize == nullptr)) return name;
  return {};
}

FSOBJECT *fso_relocated(reader &r, size_t at) {
  const void *image = r.moved(at, FSO_IMAGE_RECORD_SIZE);
  if (image == nullptr) return nullptr;
  FSOBJECT *fso = offset_pointers_fsobject_with_plmr(image, r.delta, r.sign, r.region);
  if (fso == nullptr) {
    r.ok = false;
    return nullptr;
  }
  // The slot's holding is counted, so that another holder's release (a
  // lazy union over the main automaton) only gives back its own; the
  // mapping's release gives back the slot's.
  fso->ref_count = 1;
  return fso;
}

// The character-set and automaton kinds relocate through the tokenizer
// layer; the speller's own kinds (and compositions of them) through the
// speller tokenizers', which take their records from the heap.
tokenizer_o *tokenizer_relocated(reader &r, size_t at) {
  const void *image = r.moved(at, TKZ_IMAGE_HEADER);
  if (image == nullptr) return nullptr;
  const auto kind = static_cast<int32_t>(kx_get_le32(static_cast<const unsigned char *>(image) + 16));
  tokenizer_o *tk = kind == kCharsetKind || kind == kAutomatonKind
                        ? offset_pointers_tokenizer_o_with_plmr(image, r.delta, r.sign, r.region)
                        : offset_pointers_tokenizer_speller_o(image, r.delta, r.sign);
  if (tk == nullptr) r.ok = false;
  return tk;
}

}  // namespace sp_image
