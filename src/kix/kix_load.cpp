// Index object: loading one saved index from its files.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "encodings/character_normalizer.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"
#include "kix/kix_image.h"
#include "kix/kix_loader.h"
#include "segment/universal_tokenizer.h"
#include "spell/query_speller/query_speller.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/tokenizer_o.h"

bool read_body_kix(kix *x, FILE *stream);

namespace {

enum class mapped { absent, empty, done, failed };

// Maps a whole file read-only and shared; an empty file gives no mapping.
mapped map_file(const std::string &path, const unsigned char **at, uint64_t *size) {
  *at = nullptr;
  *size = 0;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return mapped::absent;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0) {
    close(fd);
    return mapped::failed;
  }
  if (st.st_size == 0) {
    close(fd);
    return mapped::empty;
  }
  void *m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (m == MAP_FAILED) return mapped::failed;
  *at = static_cast<const unsigned char *>(m);
  *size = static_cast<uint64_t>(st.st_size);
  return mapped::done;
}

kix *fail(kix *x, const char *message) {
  if (message != nullptr) write_to_error_log_kix("%s", message);
  rm_kix(x, 0);
  return nullptr;
}

bool load_postings(kix *x, const std::string &p, const kix_loader *l) {
  if (!l->load_toc) return true;
  switch (map_file(p + ".toc", &x->toc, &x->size_toc)) {
    case mapped::absent: write_to_error_log_kix("can't find toc file\n"); return false;
    case mapped::failed: write_to_error_log_kix("can't mmap toc\n"); return false;
    default: break;
  }
  return true;
}

// Every list of the directory must lie inside the postings file.
bool check_postings(const kix *x, const kix_loader *l) {
  if (!l->load_toc || check_toc_kix(x, x->size_toc)) return true;
  write_to_error_log_kix("corrupted idx file\n");
  return false;
}

// The concordance text: its size must be the recorded total. A bad P.ccd
// fails the load at every level.
bool load_concordance_text(kix *x, const std::string &p, const kix_loader *l) {
  if (!x->has_concordance || x->concordance == nullptr) return true;
  kix_concordance *c = x->concordance;
  if (l->load_concordance) {
    const std::string path = p + ".ccd";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return true;  // absent: no text to show
    if (static_cast<uint64_t>(st.st_size) != c->total_length) {
      write_to_error_log_kix("error in concordance\n");
      return false;
    }
    const unsigned char *at = nullptr;
    uint64_t size = 0;
    mapped m = map_file(path, &at, &size);
    if (m == mapped::failed) {
      write_to_error_log_kix("running out of memory\n");
      return false;
    }
    c->mapped = at;
    c->mapped_length = size;
    return true;
  }
  c->stream = fopen((p + ".ccd").c_str(), "rb");
  if (c->stream != nullptr) {
    struct stat st;
    if (fstat(fileno(c->stream), &st) != 0 || static_cast<uint64_t>(st.st_size) != c->total_length) {
      fclose(c->stream);
      c->stream = nullptr;
      write_to_error_log_kix("error in concordance\n");
      return false;
    }
  }
  return true;
}

bool load_contexts(kix *x, const std::string &p) {
  if (x->context_level <= 1) return true;
  mapped m = map_file(p + ".ctx", &x->ctx, &x->size_ctx);
  if (m == mapped::failed) return false;
  // The last context ends at the end of the file.
  if (x->nb_contexts > 0 && (m != mapped::done || x->context_offsets[x->nb_contexts - 1] > x->size_ctx)) {
    write_to_error_log_kix("corrupted idx file\n");
    return false;
  }
  return true;
}

// Shares the loader's alphabet, or reads P.alph and registers it.
bool load_alphabet(kix *x, const std::string &p, kix_loader *l) {
  if (l->alph != nullptr) {
    ++l->alph->ref_count;
    x->alph = l->alph;
    return true;
  }
  FILE *probe = fopen((p + ".alph").c_str(), "rb");
  if (probe == nullptr) return true;  // an index without alphabet
  kix_alph *a = read_kix_alph(probe);
  p_fclose(probe);
  if (a == nullptr) return false;
  x->alph = a;
  ++a->ref_count;  // the loader's holding
  l->alph = a;
  return true;
}

void finish_load(kix *x, const std::string &p, const kix_loader *l) {
  x->mmap_level = l->mmap_level;
  if (l->speller_config != nullptr && l->speller_config->length != 0)
    x->speller = load_txt_query_speller(l->speller_config->buffer);
  if (get_global_character_normalizer() == nullptr) {
    character_normalizer *n = init_character_normalizer();
    if (n != nullptr && load_character_normalizer(n, (p + ".cn").c_str()) == 0)
      set_global_character_normalizer(n);
    else
      free_character_normalizer(n);
  }
}

kix *load_saved(kix_loader *l, const std::string &p, plmr *region) {
  kix *x = init_with_plmr_kix(region);
  if (x == nullptr) return nullptr;
  strcpy_d_string(x->prefix, p.c_str());
  if (!load_postings(x, p, l)) return fail(x, nullptr);
  FILE *idx = fopen((p + ".idx").c_str(), "rb");
  if (idx == nullptr) return fail(x, l->mmap_level == 0 ? "can't find idx file\n" : "can't fine idx file\n");
  bool read = read_body_kix(x, idx);
  p_fclose(idx);
  if (!read || !check_postings(x, l)) return fail(x, nullptr);
  // The patch (pending deletions) and the wildcard expander come with the
  // index maintenance and the builder; until then they are absent.
  if (!load_concordance_text(x, p, l) || !load_alphabet(x, p, l) || !load_contexts(x, p)) return fail(x, nullptr);
  return x;
}

kix *load_image(kix_loader *l, const std::string &p, plmr *region) {
  kix *x = get_mmap_kix_with_plmr((p + ".sidx").c_str(), region);
  if (x == nullptr) return nullptr;
  x->tokenizer = universal_load_tokenizer_o((p + ".tkzo").c_str());
  if (x->tokenizer == nullptr)
    return fail(x, "can't load tokenizer, check the prefix option, and the file prefix.tkzo\n");
  add_count_tokenizer_o(x->tokenizer);
  if (x->tokenizer->kind == TKZ_KIND_GRAM && x->tokenizer->impl != nullptr)
    set_glue_dashes_gram_tokenizer(static_cast<gram_tokenizer *>(x->tokenizer->impl));
  x->prefix = init_d_string_with_plmr(p.size() + 1, region);
  if (x->prefix == nullptr) return fail(x, nullptr);
  strcpy_d_string(x->prefix, p.c_str());
  if (l->alph == nullptr) {
    kx_exception(KX_LEVEL_ERROR, "A serialized alphabet file (.salph) must be specified");
    return fail(x, nullptr);
  }
  ++l->alph->ref_count;
  x->alph = l->alph;
  if (!load_contexts(x, p) || !load_postings(x, p, l) || !check_postings(x, l) ||
      !load_concordance_text(x, p, l))
    return fail(x, nullptr);
  return x;
}

}  // namespace

kix *load_single_from_loader_kix(kix_loader *l, plmr *region, plmr *) {
  if (l == nullptr || l->prefix == nullptr) return nullptr;
  const std::string p = l->prefix->buffer;
  kix *x = nullptr;
  switch (l->mmap_level) {
    case 0:
    case 1: x = load_saved(l, p, region); break;
    case 2: x = load_image(l, p, region); break;
    default: write_to_error_log_kix("unsupport mmap level\n"); return nullptr;
  }
  if (x != nullptr) finish_load(x, p, l);
  return x;
}

kix *load_single_builder_from_loader_kix(kix_loader *, plmr *, plmr *) {
  // The builder state P.bdr belongs to the incremental builder; without it
  // no builder-backed index loads.
  return nullptr;
}
