// REG_MAPPING's text input, file form, display and memory image. Every
// mapping that comes from outside is checked so that each of its entries
// lies inside its stored bits.
#include <cstring>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/codes_images.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint64_t kRecord = 48;
constexpr int32_t kMaxParams = 64;

bool fields_valid(int32_t type, int32_t nb_params, int32_t n, int32_t width, int32_t is_signed) {
  return (type == 0 || (type == 1 && nb_params >= 1)) && nb_params >= 0 &&
         nb_params <= kMaxParams && n >= 0 && width >= 0 && width <= 32 &&
         (is_signed == 0 || (is_signed == 1 && width >= 1));
}

bool entries_fit(const reg_mapping *map) {
  const uint64_t need = static_cast<uint64_t>(map->n) * static_cast<uint64_t>(map->width);
  return map->entries != nullptr && need <= 8ull * map->entries->byte_size;
}

uint64_t bits_of_double(double d) {
  uint64_t u;
  memcpy(&u, &d, sizeof u);
  return u;
}

double double_of_bits(uint64_t u) {
  double d;
  memcpy(&d, &u, sizeof d);
  return d;
}

}  // namespace

uint32_t put_map_file_in_tab(dl_tab *table, FILE *file) {
  char line[1024];
  uint32_t n = 0;
  while (fgets(line, sizeof line, file) != nullptr) {
    unsigned index = 0, value = 0;
    if (sscanf(line, "%u %u", &index, &value) != 2 || index != n) {
      codes_error("put_map_file_in_tab: the input numbers should be from 0 to N\n");
      return 0;
    }
    set_at_dl_tab(table, n++, static_cast<int32_t>(value));
  }
  return n;
}

reg_mapping *build_from_file_reg_mapping(FILE *file) {
  dl_tab *table = init_dl_tab(1000);
  const uint32_t n = put_map_file_in_tab(table, file);
  reg_mapping *map = nullptr;
  if (n > 0) map = build_from_utab_reg_mapping(reinterpret_cast<const uint32_t *>(table->cells), n);
  free_dl_tab(table);
  return map;
}

void write_reg_mapping(FILE *file, const reg_mapping *map) {
  kx_write_int32_t(file, 0);
  kx_write_int32_t(file, map->type);
  kx_write_int32_t(file, map->nb_params);
  for (int32_t p = 0; p < map->nb_params; ++p) kx_write_int64_t(file, static_cast<int64_t>(bits_of_double(map->params[p])));
  kx_write_int32_t(file, map->n);
  kx_write_int32_t(file, map->width);
  kx_write_int32_t(file, map->is_signed);
  write_bit_vector(file, map->entries);
}

reg_mapping *read_reg_mapping(FILE *file) {
  codes_source in = codes_source::of(file);
  const int32_t version = in.i32();
  const int32_t type = in.i32();
  const int32_t nb_params = in.i32();
  if (!in.ok || nb_params < 0 || nb_params > kMaxParams) {
    codes_error("Bad REG_MAPPING in file.");
    return nullptr;
  }
  std::vector<double> params(static_cast<size_t>(nb_params));
  for (double &p : params) {
    unsigned char b[8] = {};
    in.bytes(b, 8);
    p = double_of_bits(kx_get_le64(b));
  }
  const int32_t n = in.i32();
  const int32_t width = in.i32();
  const int32_t is_signed = in.i32();
  if (!in.ok || !fields_valid(type, nb_params, n, width, is_signed)) {
    codes_error("Bad REG_MAPPING in file.");
    return nullptr;
  }
  bit_vector *entries = read_bit_vector(file);  // reports its own refusal
  if (entries == nullptr) return nullptr;
  reg_mapping *map = init_reg_mapping();
  map->reserved = version;
  map->type = type;
  map->nb_params = nb_params;
  if (nb_params > 0) {
    map->params = static_cast<double *>(kx_alloc(sizeof(double) * params.size()));
    memcpy(map->params, params.data(), sizeof(double) * params.size());
  }
  map->n = n;
  map->width = width;
  map->is_signed = is_signed;
  map->entries = entries;
  if (!entries_fit(map)) {
    free_reg_mapping(map);
    codes_error("Bad REG_MAPPING in file.");
    return nullptr;
  }
  return map;
}

void display_reg_mapping(FILE *file, const reg_mapping *map, int32_t mode) {
  fprintf(stderr, "mapping of type REG_MAPPING\n");
  if (mode < 1 || mode > 3) return;
  if (mode == 1) fprintf(stderr, "tp=1: the mapping is implemented by an simple array.\n");
  fprintf(file, "Nb elements: %d\n", map->n);
  fprintf(file, "Mapping type: %d ", map->type);
  if (mode != 1) {
    fprintf(file, "%s\n", map->type == 0 ? "(Identity)" : map->type == 1 ? "(linear)" : "");
    fprintf(file, "Element length (in bits): %d\n", map->width);
    fprintf(file, map->is_signed ? "The list of corrections is signed\n"
                                 : "The list of corrections is not signed\n");
  }
  if (mode == 3) return;
  for (int32_t i = 0; i < map->n; ++i)
    fprintf(file, "%d,%d\n", i, maps_reg_mapping(static_cast<uint32_t>(i), map));
}

uint64_t mem_reg_mapping(const reg_mapping *map) {
  return kRecord + (map->nb_params > 0 ? 8ull * static_cast<uint64_t>(map->nb_params) : 0) +
         (map->entries != nullptr ? mem_bit_vector(map->entries) : 0);
}

static void emit_reg_mapping_image(am_image_writer &out, const reg_mapping *map) {
  uint64_t plan = out.cursor;
  am_image_writer::plan(&plan, kRecord);
  const uint64_t np = map->nb_params > 0 ? static_cast<uint64_t>(map->nb_params) : 0;
  const uint64_t params_at = np > 0 ? am_image_writer::plan(&plan, 8 * np) : 0;
  const uint64_t entries_at = plan;
  unsigned char record[kRecord] = {};
  kx_put_le32(record, static_cast<uint32_t>(map->reserved));
  kx_put_le32(record + 4, static_cast<uint32_t>(map->type));
  kx_put_le32(record + 8, static_cast<uint32_t>(map->nb_params));
  kx_put_le64(record + 16, np > 0 ? out.address(params_at) : 0);
  kx_put_le32(record + 24, static_cast<uint32_t>(map->n));
  kx_put_le32(record + 28, static_cast<uint32_t>(map->width));
  kx_put_le32(record + 32, static_cast<uint32_t>(map->is_signed));
  kx_put_le64(record + 40, map->entries != nullptr ? out.address(entries_at) : 0);
  out.bytes(record, sizeof record);
  if (np > 0) {
    std::vector<uint64_t> words(np);
    for (uint64_t p = 0; p < np; ++p) words[p] = bits_of_double(map->params[p]);
    out.quads(words.data(), np);
  }
  if (map->entries != nullptr) emit_bit_vector_image(out, map->entries);
}

uint64_t serialize_reg_mapping(void *buffer, const reg_mapping *map) {
  return am_write_image(buffer, [map](am_image_writer &out) { emit_reg_mapping_image(out, map); });
}

uint64_t serialize_to_file_reg_mapping(FILE *file, const reg_mapping *map) {
  return am_write_image_to_file(file,
                                [map](am_image_writer &out) { emit_reg_mapping_image(out, map); });
}

reg_mapping *offset_pointers_reg_mapping_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region) {
  if (image == nullptr || !am_in_relocation_window(image, kRecord)) return nullptr;
  const auto *rec = static_cast<const unsigned char *>(image);
  const auto type = static_cast<int32_t>(kx_get_le32(rec + 4));
  const auto nb_params = static_cast<int32_t>(kx_get_le32(rec + 8));
  const auto n = static_cast<int32_t>(kx_get_le32(rec + 24));
  const auto width = static_cast<int32_t>(kx_get_le32(rec + 28));
  const auto is_signed = static_cast<int32_t>(kx_get_le32(rec + 32));
  if (!fields_valid(type, nb_params, n, width, is_signed)) return nullptr;
  int ok = 1;
  auto *params = static_cast<double *>(offset_pointer_checked(
      am_pointer(kx_get_le64(rec + 16)), delta, sign, 8ull * static_cast<uint64_t>(nb_params), &ok));
  const void *bv_image =
      offset_pointer_checked(am_pointer(kx_get_le64(rec + 40)), delta, sign, 8, &ok);
  if (!ok || bv_image == nullptr || (nb_params > 0 && params == nullptr)) return nullptr;
  bit_vector *entries = offset_pointers_bit_vector_with_plmr(bv_image, delta, sign, region);
  if (entries == nullptr) return nullptr;
  auto *map = static_cast<reg_mapping *>(codes_record_alloc(region, sizeof(reg_mapping)));
  if (map == nullptr) {
    if (region == nullptr) free_without_array_bit_vector(entries);
    return nullptr;
  }
  *map = reg_mapping{static_cast<int32_t>(kx_get_le32(rec)), type, nb_params, params, n, width,
                     is_signed, entries, 1, region};
  if (!entries_fit(map)) {
    free_reg_mapping(map);
    return nullptr;
  }
  return map;
}

reg_mapping *offset_pointers_reg_mapping(const void *image, uint64_t delta, int sign) {
  return offset_pointers_reg_mapping_with_plmr(image, delta, sign, nullptr);
}
