#include "oxle/ox/ox_services.h"

#include "oxle/ox/ox_stream.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "morphology/u_htagger.h"
#include "segment/universal_tokenizer.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "tokenize/tokenizer_o.h"

namespace {

// The taggers' own operations behind the table's untyped slots.
template <class T, T *(*Read)(FILE *)>
void *read_as(FILE *stream) {
  return Read(stream);
}
template <class T, void (*Release)(T *, int32_t)>
void release_as(void *object, int32_t owner) {
  Release(static_cast<T *>(object), owner);
}
template <class T>
void add_reference(void *object) {
  ++static_cast<T *>(object)->ref_count;
}

int32_t write_htagger_member(FILE *stream, void *tagger) {
  return write_htagger(stream, static_cast<htagger *>(tagger));
}
int32_t write_u_htagger_member(FILE *stream, void *tagger) {
  return write_u_htagger(stream, static_cast<u_htagger *>(tagger));
}
int32_t write_hntagger_member(FILE *stream, void *tagger) {
  write_hntagger(stream, static_cast<hntagger *>(tagger));
  return ferror(stream) ? 0 : 1;
}

void *init_htagger_result_member(void *tagger) {
  return init_htagger_result(static_cast<htagger *>(tagger));
}
void clear_htagger_result_member(void *result) {
  clear_htagger_result(static_cast<htagger_result *>(result));
}
void *init_u_htagger_result_member(void *tagger) {
  return init_u_htagger_result(static_cast<u_htagger *>(tagger));
}

// The light concepts of versions 1 and 2: their layout, type word first.
void *read_light_concepts_member(FILE *stream) { return read_light_concepts(stream); }
int32_t write_light_concepts_member(FILE *stream, void *object) {
  return write_light_concepts(stream, static_cast<light_concepts *>(object));
}
void release_light_concepts_member(void *object, int32_t owner) {
  rm_light_concepts(static_cast<light_concepts *>(object), owner);
}
void add_reference_light_concepts_member(void *object) {
  ++static_cast<light_concepts *>(object)->ref_count;
}

ox_services services = {
    // The rule tagger's reader already holds the one reference a member
    // keeps.
    {read_as<htagger, read_htagger>, write_htagger_member, release_as<htagger, rm_htagger>,
     nullptr},
    {read_as<u_htagger, read_u_htagger>, write_u_htagger_member,
     release_as<u_htagger, rm_u_htagger>, add_reference<u_htagger>},
    {read_as<hntagger, read_hntagger>, write_hntagger_member, release_as<hntagger, rm_hntagger>,
     add_reference<hntagger>},
    {},
    {read_light_concepts_member, write_light_concepts_member, release_light_concepts_member,
     add_reference_light_concepts_member},
    {init_htagger_result_member, clear_htagger_result_member,
     release_as<htagger_result, rm_htagger_result>},
    {init_u_htagger_result_member, nullptr, release_as<u_htagger_result, rm_u_htagger_result>},
    universal_read_tokenizer_o,
    {},
};

ox_member_service *service_of(int32_t code) {
  switch (code) {
    case OX_MEMBER_HTAGGER: return &services.htagger;
    case OX_MEMBER_U_HTAGGER: return &services.u_htagger;
    case OX_MEMBER_HNTAGGER: return &services.hntagger;
    case OX_MEMBER_CONCEPTS: return &services.concepts;
    case OX_MEMBER_LIGHT_CONCEPTS: return &services.light_concepts;
    default: return nullptr;
  }
}

void unsupported(int32_t code) { ox_io::report_number("Unsupported member %d in rule file", code); }

}  // namespace

ox_services *get_ox_services() { return &services; }

void *read_ox_member(FILE *stream, int32_t code, bool take_reference) {
  ox_member_service *s = service_of(code);
  if (s == nullptr || s->read == nullptr) {
    unsupported(code);
    return nullptr;
  }
  void *object = s->read(stream);
  if (object && take_reference && s->add_reference) s->add_reference(object);
  return object;
}

int32_t write_ox_member(FILE *stream, int32_t code, void *object) {
  ox_member_service *s = service_of(code);
  if (s == nullptr || s->write == nullptr) {
    unsupported(code);
    return 0;
  }
  return s->write(stream, object);
}

void release_ox_member(int32_t code, void *object, int32_t owner) {
  ox_member_service *s = service_of(code);
  if (object && s && s->release) s->release(object, owner);
}

tokenizer_o *read_tokenizer_ox_member(FILE *stream) {
  tokenizer_o *(*reader)(FILE *) = services.read_tokenizer ? services.read_tokenizer : universal_read_tokenizer_o;
  return reader(stream);
}
