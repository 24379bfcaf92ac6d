// Members of a rule file whose objects belong to other subsystems (the
// taggers, the concepts object, the light concepts, the universal tokenizer
// reader) are reached through one table of services that those subsystems
// fill. A member found in a file whose service is missing is reported as
// "Unsupported member %d in rule file" (its type code) at level 0, and the
// reader answers none; a member that cannot be written fails the write the
// same way.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct hash_string;
struct tokenizer_o;

// Type codes of the members (also their markers in the file).
enum : int32_t {
  OX_MEMBER_HTAGGER = 430240,
  OX_MEMBER_U_HTAGGER = 304543,
  OX_MEMBER_HNTAGGER = 98237483,
  OX_MEMBER_CONCEPTS = 3254093,
  OX_MEMBER_LIGHT_CONCEPTS = 9283749,
};

struct ox_member_service {
  void *(*read)(FILE *stream);                  // the object (its format), or null
  int32_t (*write)(FILE *stream, void *object);  // 1 when written
  void (*release)(void *object, int32_t owner);
  void (*add_reference)(void *object);          // may be null
};

// A tagger's results, which the text-item lattice keeps over chunks.
struct ox_result_service {
  void *(*init)(void *tagger);
  void (*clear)(void *result);
  void (*release)(void *result, int32_t owner);
};

// Matching with a concepts object (its result, engine and context), which
// the concepts pass of the chunk matcher runs. The concepts subsystem fills
// it; a slot left null makes that pass do nothing.
struct ox_concepts_service {
  void *(*init_result)(void *concepts);
  void (*rm_result)(void *result, int32_t owner);
  void *(*init_engine)();
  void (*rm_engine)(void *engine, int32_t owner);
  void *(*init_context)();
  void *(*get_saved_context)(void *concepts);  // a copy, or null when it has none
  void (*rm_context)(void *context, int32_t owner);
  hash_string *(*priorities)(void *context);   // type name -> priority, or null
  void (*extract)(void *result, const char *text, void *concepts, void *context, void *engine);
  uint32_t (*nb_concepts)(void *result);
  int32_t (*get_type)(d_string *out, uint32_t i, void *concepts, void *result);
  // First and last word (inclusive); non-zero when both are known.
  int32_t (*get_word_pos)(uint32_t *first, uint32_t *last, uint32_t i, void *result);
};

struct ox_services {
  ox_member_service htagger;
  ox_member_service u_htagger;
  ox_member_service hntagger;
  ox_member_service concepts;
  ox_member_service light_concepts;
  ox_result_service htagger_result;
  ox_result_service u_htagger_result;
  // The tokenizer of a rule file or classifier, after its 8872393 marker:
  // the universal reader, which knows every tokenizer kind of the system.
  tokenizer_o *(*read_tokenizer)(FILE *stream);
  ox_concepts_service concepts_matching;
};

// The process-wide table. The taggers (rule-based, noun-phrase, Unicode),
// their results and the universal tokenizer reader are filled from the
// start; the concepts object, its matching and the light concepts are
// filled by their subsystem before rule files are read.
ox_services *get_ox_services();

// The member's object read through its service (one reference taken when
// asked); null after "Unsupported member %d in rule file" when the service
// is missing, or when its reader failed.
void *read_ox_member(FILE *stream, int32_t code, bool take_reference);
// The member written through its service (its own format); 0 after the
// message when the service is missing or the write failed.
int32_t write_ox_member(FILE *stream, int32_t code, void *object);
// Released through its service; nothing for a null object.
void release_ox_member(int32_t code, void *object, int32_t owner);
// The tokenizer after its marker, through the table's reader.
tokenizer_o *read_tokenizer_ox_member(FILE *stream);
