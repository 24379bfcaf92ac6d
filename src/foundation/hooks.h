// Process-wide allocation wrappers and the two reporting hooks.
//
// Every engine allocation goes through kx_alloc / kx_alloc0 / kx_realloc /
// kx_strdup and is released with kx_free. Every engine error, warning and
// message goes through the error hook; allocation failures go through the
// memory hook. A front end running inside a host process installs its own
// catcher in both hooks.
#pragma once

#include <cstddef>
#include <cstdint>

// Hook levels.
enum : int32_t {
  KX_LEVEL_ERROR = 0,
  KX_LEVEL_WARNING = 1,
  KX_LEVEL_MEMORY = 2,
  KX_LEVEL_MESSAGE = 4,
};

using kx_hook = void (*)(int32_t level, const char *text);
using kx_extern_alloc = void *(*)(size_t n);
using kx_extern_realloc = void *(*)(void *p, size_t n);
using kx_extern_free = void (*)(void *p);

// The hooks in force. Set them with set_pcatch / set_pmemcatch.
extern kx_hook pup_catch;
extern kx_hook imem_catch;

void *kx_alloc(uint64_t n);
void *kx_alloc0(uint64_t n);
void *kx_realloc(void *p, uint64_t n);
char *kx_strdup(const char *s);
void kx_free(void *p);

void set_extern_malloc(kx_extern_alloc alloc, kx_extern_realloc realloc, kx_extern_free free);
void reset_extern_malloc();

uint32_t kx_boundary_align(uint32_t length, uint32_t alignment);

// Memory hook.
void set_pmemcatch(kx_hook hook);
void unset_pmemcatch();
void imem_catch_default(int32_t level, const char *text);
int internal_mem_exception(int32_t level, const char *text);

// Error hook.
void set_pcatch(kx_hook hook);
void unset_pcatch();
void p_catch(int32_t level, const char *text);
int pup_exeption(int32_t level, const char *text);
int kx_exception(int32_t level, const char *text);
int pup_failed(int32_t condition, const char *condition_text, const char *file, int line,
               const char *function);
void new_pup_assert(int32_t condition, const char *message, const char *condition_text,
                    const char *file, int line, const char *function);
void debug_wait(const char *text);
[[noreturn]] void xabort(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The one routine behind every place where the engine "ends the process":
// it reports the text at level 0 through the error hook. With the default
// hook (command-line tools) that ends the process with status 1; inside a
// module the procedure's catcher ends the step instead. Returns 1 when a
// hook returned, so the caller can give back its failure value.
int kx_end_process(const char *text);

// Argument and state check: true when the check failed and was reported.
// The text handed to the hook is the expression as written. A check that
// holds costs a test and a branch, no call: accessors on hot paths use it.
#define PUP_FAILED(expr) \
  (__builtin_expect(!(expr), 0) && pup_failed(0, #expr, __FILE__, __LINE__, __func__) != 0)
