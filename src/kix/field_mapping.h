// The field mapping `field_mapping`: field names to the numbers the index
// stores. A standard field's id is the type of every field-level document
// made from it; an integer field's id is its column in the document
// table's integer-field block. Ids are positions, from 0, in the order the
// names were added. Names are case-sensitive.
//
// File form: int32 standard field count, the standard fields as a
// g_hash_string, int32 integer field count, the integer fields as a
// g_hash_string. Writing freezes both hashes, so a mapping read back
// answers look-ups only.
#pragma once

#include <cstdint>
#include <cstdio>

struct g_hash_string;
struct plmr;

struct field_mapping {
  int32_t ref_count;     // holders beyond the first
  int32_t nb_std_fields;
  g_hash_string *std_fields;
  int32_t nb_int_fields;
  g_hash_string *int_fields;
  // Memory only: a copy relocated from an index image, whose hashes live
  // in the image and whose header copies go with it.
  int32_t relocated;
};

// Two empty hashes asked for 100 buckets each, counts 0.
field_mapping *init_field_mapping();
// Decrements while above 0; at 0 releases both hashes and the record.
void rm_field_mapping(field_mapping *mapping, int32_t owner);
// Adds a name as the next standard (integer) field; its id, or 100000000
// for a name already there or a frozen mapping.
uint32_t add_std_field_field_mapping(field_mapping *mapping, const char *name);
uint32_t add_int_field_field_mapping(field_mapping *mapping, const char *name);

// 1, or 0 on a failed write.
int32_t write_field_mapping(FILE *stream, field_mapping *mapping);
// Null after "corrupted field mapping\n" for a count the stream cannot
// hold, a hash that is not a generic string hash or an id not below its
// count.
field_mapping *read_field_mapping(FILE *stream);

// 1 when every stored id lies below its count (what the readers check).
int32_t check_field_mapping(const field_mapping *mapping);

// The id of a name, 100000000 when the name is not in the mapping.
uint32_t get_std_field_id_field_mapping(const char *name, const field_mapping *mapping);
uint32_t get_int_field_id_field_mapping(const char *name, const field_mapping *mapping);
