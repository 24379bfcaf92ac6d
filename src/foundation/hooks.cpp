#include "foundation/hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

kx_hook pup_catch = p_catch;
kx_hook imem_catch = imem_catch_default;

namespace {
kx_extern_alloc g_alloc = nullptr;
kx_extern_realloc g_realloc = nullptr;
kx_extern_free g_free = nullptr;

void report_alloc_failure(const char *format, uint64_t n) {
  char text[64];
  snprintf(text, sizeof text, format, static_cast<unsigned long>(n));
  imem_catch(KX_LEVEL_MEMORY, text);
}
}  // namespace

void *kx_alloc(uint64_t n) {
  void *p = g_alloc ? g_alloc(n) : malloc(n);
  if (p == nullptr) report_alloc_failure("Unable to allocate %lu bytes", n);
  return p;
}

void *kx_alloc0(uint64_t n) {
  void *p = kx_alloc(n);
  if (p != nullptr) memset(p, 0, n);
  return p;
}

void *kx_realloc(void *p, uint64_t n) {
  void *q = g_realloc ? g_realloc(p, n) : realloc(p, n);
  if (q == nullptr) report_alloc_failure("Unable to reallocate %lu bytes", n);
  return q;
}

char *kx_strdup(const char *s) {
  if (g_alloc == nullptr) return strdup(s);
  size_t n = strlen(s) + 1;
  char *p = static_cast<char *>(g_alloc(n));
  if (p == nullptr) {
    report_alloc_failure("Unable to allocate %lu bytes", n);
    return nullptr;
  }
  memcpy(p, s, n);
  return p;
}

void kx_free(void *p) {
  if (g_free)
    g_free(p);
  else
    free(p);
}

void set_extern_malloc(kx_extern_alloc alloc, kx_extern_realloc re, kx_extern_free fr) {
  g_alloc = alloc;
  g_realloc = re;
  g_free = fr;
}

void reset_extern_malloc() { set_extern_malloc(nullptr, nullptr, nullptr); }

uint32_t kx_boundary_align(uint32_t length, uint32_t alignment) {
  if (alignment == 0) return length;
  uint32_t rest = length % alignment;
  return rest == 0 ? length : length + alignment - rest;
}

void set_pmemcatch(kx_hook hook) { imem_catch = hook; }
void unset_pmemcatch() { imem_catch = imem_catch_default; }

void imem_catch_default(int32_t level, const char *text) {
  fprintf(stderr, "Caught mem exception, code %u:\n%s\n", static_cast<unsigned>(level), text);
  fflush(stderr);
  abort();
}

int internal_mem_exception(int32_t level, const char *text) {
  imem_catch(level, text);
  return 1;
}

void set_pcatch(kx_hook hook) { pup_catch = hook; }
void unset_pcatch() { pup_catch = p_catch; }

void p_catch(int32_t level, const char *text) {
  switch (level) {
    case KX_LEVEL_ERROR:
      fprintf(stderr, "ERROR: %s\n", text);
      exit(1);
    case KX_LEVEL_WARNING:
      fprintf(stderr, "WARNING: %s\n", text);
      return;
    case KX_LEVEL_MEMORY:
      fprintf(stderr, "MEMORY LIMIT\n");
      exit(1);
    case KX_LEVEL_MESSAGE:
      fprintf(stderr, "MESSAGE: %s\n", text);
      return;
    default:
      fprintf(stderr, "p_catch(): unrecognized exception code (%u)\n", static_cast<unsigned>(level));
      return;
  }
}

int pup_exeption(int32_t level, const char *text) {
  pup_catch(level, text);
  return 1;
}

int kx_exception(int32_t level, const char *text) {
  pup_catch(level, text);
  return 1;
}

int pup_failed(int32_t condition, const char *condition_text, const char *, int, const char *) {
  if (condition != 0) return 0;
  static const char prefix[] = "Condition failed: ";
  size_t n = sizeof prefix + strlen(condition_text);
  char *text = static_cast<char *>(malloc(n));
  if (text == nullptr) {
    pup_catch(KX_LEVEL_WARNING, condition_text);
    return 1;
  }
  snprintf(text, n, "%s%s", prefix, condition_text);
  // The text is freed even when the hook leaves by an exception.
  struct Free {
    char *p;
    ~Free() { free(p); }
  } guard{text};
  pup_catch(KX_LEVEL_WARNING, text);
  return 1;
}

void new_pup_assert(int32_t condition, const char *message, const char *condition_text,
                    const char *file, int line, const char *function) {
  if (condition != 0) return;
  fprintf(stderr, "****\n");
  fprintf(stderr, "**** In %s:%d, %s():\n", file, line, function);
  fprintf(stderr, "**** ASSERT FAILED: %s\n", condition_text);
  fprintf(stderr, "****\n");
  pup_catch(KX_LEVEL_ERROR, message);
}

void debug_wait(const char *text) {
  char word[100];
  fprintf(stderr, "%s\n", text);
  if (scanf("%99s", word) != 1) word[0] = 0;
}

void xabort(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fprintf(stderr, "\nAbort at file %s, line %d\n", "foundation/hooks.cpp", __LINE__);
  fflush(stderr);
  abort();
}

int kx_end_process(const char *text) {
  pup_catch(KX_LEVEL_ERROR, text);
  return 1;
}
