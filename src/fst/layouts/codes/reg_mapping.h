// REG_MAPPING: a read-only array of n unsigned integers in fixed-width
// entries of a bit vector, holding either the values (identity) or their
// corrections against floor(i * slope) (linear).
#pragma once

#include <cstdint>
#include <cstdio>

struct bit_vector;
struct dl_tab;
struct plmr;

struct reg_mapping {
  int32_t reserved;     // 100000000 when new; the file's version after a read
  int32_t type;         // 0 identity, 1 linear; 100000000 when new
  int32_t nb_params;
  double *params;       // params[0] is the slope
  int32_t n;            // entries
  int32_t width;        // bits per entry, 0 to 32
  int32_t is_signed;    // 1: a sign bit, then width - 1 magnitude bits
  bit_vector *entries;  // entry i at bits i * width ..
  int32_t relocated;    // 1: parameters and bits live in an image
  plmr *region;         // where a relocated record was allocated, or null
};

reg_mapping *init_reg_mapping();
void free_reg_mapping(reg_mapping *map);
int assert_struct_reg_mapping(const reg_mapping *map);

// The cheapest of the three forms; ties keep identity, then sub-linear.
reg_mapping *build_from_utab_reg_mapping(const uint32_t *values, uint32_t n);
reg_mapping *build_from_utab_identity_reg_mapping(const uint32_t *values, uint32_t n);
reg_mapping *build_from_utab_sublinear_reg_mapping(const uint32_t *values, uint32_t n);
reg_mapping *build_from_utab_linear_reg_mapping(const uint32_t *values, uint32_t n);
// Entry bits n x width of each form (a linear form that would need more
// than 32 bits an entry costs UINT64_MAX).
uint64_t cost_from_utab_identity_reg_mapping(const uint32_t *values, uint32_t n);
uint64_t cost_from_utab_sublinear_reg_mapping(const uint32_t *values, uint32_t n);
uint64_t cost_from_utab_linear_reg_mapping(const uint32_t *values, uint32_t n);

// Lines "index value" whose index i must be the line number; answers n.
// A line out of order is reported ("put_map_file_in_tab: the input numbers
// should be from 0 to N\n", level 0) and answers 0.
uint32_t put_map_file_in_tab(dl_tab *table, FILE *file);
// Null when put_map_file_in_tab refused the file or read no line.
reg_mapping *build_from_file_reg_mapping(FILE *file);

// (int)(i * slope), saturated where a double leaves the int32 range.
inline int32_t line_at_reg_mapping(uint32_t i, double slope) {
  const double y = static_cast<double>(i) * slope;
  if (!(y > -2147483648.0)) return INT32_MIN;
  if (y >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(y);
}
// Value i; 100000000 for i outside 0..n-1.
int32_t maps_reg_mapping(uint32_t i, const reg_mapping *map);

void write_reg_mapping(FILE *file, const reg_mapping *map);
// Null after "Bad REG_MAPPING in file." (level 0) for a short body, fields no
// built mapping has, or entries beyond the stored bits; or after the bit
// vector reader's message.
reg_mapping *read_reg_mapping(FILE *file);
void display_reg_mapping(FILE *file, const reg_mapping *map, int32_t mode);

// Memory image: the 48-byte record, the parameters, the bit vector image.
uint64_t mem_reg_mapping(const reg_mapping *map);
uint64_t serialize_reg_mapping(void *buffer, const reg_mapping *map);
uint64_t serialize_to_file_reg_mapping(FILE *file, const reg_mapping *map);
// Null when the image leaves the relocation window in force, or holds
// fields no built mapping has or entries beyond its bits.
reg_mapping *offset_pointers_reg_mapping(const void *image, uint64_t delta, int sign);
reg_mapping *offset_pointers_reg_mapping_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region);
