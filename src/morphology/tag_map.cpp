#include "morphology/tag_map.h"

#include <string>
#include <unordered_map>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/dicnum.h"
#include "morphology/morph_io.h"

tag_map *build_tag_map(const char *map_path, const char *code_path) {
  FILE *codes = fopen(code_path, "rb");
  if (codes == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", code_path);
    return nullptr;
  }
  std::unordered_map<std::string, long> numbers;
  std::string line;
  while (morph_read_line(codes, line)) {
    if (line.empty()) continue;
    size_t comma = line.find(',');
    if (comma == std::string::npos) {
      fprintf(stderr, "Incorrect syntax on the line [%s] in file %s", line.c_str(), code_path);
      continue;
    }
    numbers.emplace(line.substr(0, comma), strtol(line.c_str() + comma + 1, nullptr, 10));
  }
  fclose(codes);
  FILE *in = fopen(map_path, "rb");
  if (in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", map_path);
    return nullptr;
  }
  d_string *list_path = init_d_string(256);
  FILE *list = morph_temp_file(list_path);
  if (list == nullptr) {
    fclose(in);
    std::string name = std::string("tmptagmap.") + map_path;
    morph_report(KX_LEVEL_ERROR, "Unable to open file %s with write permissions", name.c_str());
    free_d_string(list_path);
    return nullptr;
  }
  while (morph_read_line(in, line)) {
    if (line.empty()) continue;
    size_t comma = line.find(',');
    if (comma == std::string::npos) {
      fprintf(stderr, "Incorrect syntax on the line [%s] in file %s", line.c_str(), map_path);
      continue;
    }
    std::string name = line.substr(comma + 1);
    auto it = numbers.find(name);
    if (it == numbers.end()) {
      morph_report(KX_LEVEL_ERROR, "Unknown tag code %s in file %s", name.c_str(), map_path);
      continue;
    }
    fprintf(list, "%s,%ld\n", line.substr(0, comma).c_str(), it->second);
  }
  fclose(in);
  fclose(list);
  tag_map *map = nullptr;
  if (FILE *back = fopen(get_buff_d_string(list_path), "rb")) {
    set_no_dicnum_trace(1);
    AT_L13 *aut = dicnum_aut(back, ',', 65536, 0);
    fclose(back);
    if (aut != nullptr) {
      AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
      rm_at_l13(aut, aut->owner_tag);
      if (dir != nullptr) {
        map = static_cast<tag_map *>(kx_alloc0(sizeof(tag_map)));
        map->table = dir;
      }
    }
  }
  remove(get_buff_d_string(list_path));
  free_d_string(list_path);
  return map;
}

void write_tag_map(FILE *stream, const tag_map *map) {
  kx_write_int32_t(stream, TAG_MAP_TYPE);
  kx_write_int32_t(stream, 1);
  write_at_dir_13(stream, map->table);
}

tag_map *read_tag_map(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!morph_io::read_i32(stream, &type) || type != TAG_MAP_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown data type in read_tag_map");
    return nullptr;
  }
  if (!morph_io::read_i32(stream, &version) || version != 1) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version in read_tag_map");
    return nullptr;
  }
  AT_DIR_13 *dir = read_at_dir_13(stream);
  if (dir == nullptr) return nullptr;
  auto *map = static_cast<tag_map *>(kx_alloc0(sizeof(tag_map)));
  map->table = dir;
  return map;
}

tag_map *load_tag_map(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "%s: cannot open file\n", path);
    return nullptr;
  }
  int32_t family = 0;
  int32_t type = read_file_type(f, &family);
  if (type != TAG_MAP_TYPE) {
    morph_report(KX_LEVEL_ERROR, "%s: incorrect file type (%u)\n", path, static_cast<uint32_t>(type));
    fclose(f);
    return nullptr;
  }
  tag_map *map = read_tag_map(f);
  fclose(f);
  return map;
}

void rm_tag_map(tag_map *map, int32_t tag) {
  if (map == nullptr || map->owner != tag) return;
  if (map->ref_count > 1) {
    --map->ref_count;
    return;
  }
  if (map->table != nullptr) rm_at_dir_13(map->table, map->table->owner_tag);
  kx_free(map);
}

int32_t map_tag(int32_t *code, const char *string, const tag_map *map) {
  *code = 16;
  if (map == nullptr || map->table == nullptr || map->table->length == 0) return 2;
  // Stored types are the numbers of the code text + 1.
  uint32_t v = isin_at_dir_13(string, map->table);
  if (v == 100000000 || v == 0) {
    uint32_t length = 0;
    v = longest_prefixe_at_dir_13(&length, string, map->table);
    if (v == 100000000 || v <= 1) return 2;  // a proper prefix valued 0 is no match
  }
  int32_t value = static_cast<int32_t>(v) - 1;
  *code = value;
  return value >= 10001 ? value - 10000 : 2;
}
