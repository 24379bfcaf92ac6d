// Relocation of the tokenizer images a speller carries, by kind.
#include <cstdint>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "morphology/compose.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint64_t kComposeRecord = 24;  // counts, then the two sub-image addresses

tokenizer_o *relocate(const void *image, uint64_t delta, int sign, bool report);

// The image a stored address points at after the move, or null.
const void *part_at(const unsigned char *field, uint64_t delta, int sign) {
  int ok = 1;
  const void *p = offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(field))), delta, sign,
      TKZ_IMAGE_HEADER, &ok);
  return ok ? p : nullptr;
}

tokenizer_o *relocate_composition(const unsigned char *at, uint64_t delta, int sign) {
  int ok = 1;
  const auto *record = static_cast<const unsigned char *>(offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 8))), delta, sign,
      kComposeRecord, &ok));
  if (!ok || record == nullptr) return nullptr;
  const void *first_image = part_at(record + 8, delta, sign);
  if (first_image == nullptr) return nullptr;
  tokenizer_o *first = relocate(first_image, delta, sign, true);
  if (first == nullptr) return nullptr;
  const void *second_image = part_at(record + 16, delta, sign);
  tokenizer_o *second = second_image != nullptr ? relocate(second_image, delta, sign, true) : nullptr;
  compose_tkz *c = init_compose_tkz();
  tokenizer_o *tk = init_tokenizer_o_compose_tkz();
  if (c == nullptr || tk == nullptr) return nullptr;
  c->ref_count = static_cast<int32_t>(kx_get_le32(record));
  c->owner = -1;
  c->first = first;
  c->second = second;
  tk->impl = c;
  tk->ref_count = static_cast<int32_t>(kx_get_le32(at));
  tk->rm_client_shmem = rm_client_shmem_compose_tkz;
  return tk;
}

tokenizer_o *relocate(const void *image, uint64_t delta, int sign, bool report) {
  const auto *at = static_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(at, TKZ_IMAGE_HEADER)) return nullptr;
  tokenizer_o *tk = nullptr;
  switch (static_cast<int32_t>(kx_get_le32(at + 16))) {
    case TKZ_KIND_COMPOSE: tk = relocate_composition(at, delta, sign); break;
    case TKZ_KIND_HTML: tk = offset_pointers_html_tkzo_o(image, delta, sign); break;
    case TKZ_KIND_SPELLER: tk = offset_pointers_speller_tokenizer(image, delta, sign); break;
    case TKZ_KIND_SPELLER_TEX: tk = offset_pointers_speller_tex_tokenizer(image, delta, sign); break;
    case TKZ_KIND_CHARSET: tk = offset_pointersO_charset_tkize(image, delta, sign); break;
    default:
      if (report) pup_exeption(KX_LEVEL_ERROR, "Unknown type of object in offset_pointers_tokenizer_o.");
      return nullptr;
  }
  if (tk != nullptr) tk->owner = -1;
  return tk;
}

}  // namespace

tokenizer_o *offset_pointers_tokenizer_speller_o(const void *image, uint64_t delta, int sign) {
  return relocate(image, delta, sign, true);
}
