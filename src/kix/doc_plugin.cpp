#include "kix/doc_plugin.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/process.h"

namespace {

// Writes all bytes; a reader that went away gives false, not SIGPIPE: the
// signal is held back for this thread during the write and a SIGPIPE the
// write raised is taken back before it is let through.
bool write_all(FILE *stream, const void *bytes, size_t n) {
  if (stream == nullptr) return false;
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  sigset_t pending_before;
  sigpending(&pending_before);
  const bool was_pending = sigismember(&pending_before, SIGPIPE) == 1;
  bool ok = n == 0 || fwrite(bytes, 1, n, stream) == n;
  if (ok && fflush(stream) != 0) ok = false;
  if (!ok && !was_pending) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

bool write_int(FILE *stream, int32_t value) {
  unsigned char b[4];
  memcpy(b, &value, 4);
  return write_all(stream, b, 4);
}

bool write_text(FILE *stream, const char *bytes, uint64_t n) {
  if (n > static_cast<uint64_t>(KIX_PLUGIN_MAX_TEXT)) return false;
  return write_int(stream, static_cast<int32_t>(n)) && write_all(stream, bytes, n);
}

bool read_int(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  memcpy(value, b, 4);
  return true;
}

// A length and that many bytes into text; false when the length is negative
// or above the limit or the bytes run short. The text grows only as bytes
// arrive.
bool read_text(FILE *stream, std::string *text) {
  int32_t n = 0;
  if (!read_int(stream, &n) || n < 0 || n > KIX_PLUGIN_MAX_TEXT) return false;
  text->clear();
  size_t left = static_cast<size_t>(n);
  char chunk[65536];
  while (left > 0) {
    const size_t want = left < sizeof chunk ? left : sizeof chunk;
    const size_t got = fread(chunk, 1, want, stream);
    if (got == 0) return false;
    text->append(chunk, got);
    left -= got;
  }
  return true;
}

void close_streams(kix_doc_preprocessor_plugin *plugin) {
  if (plugin->to_plugin != nullptr) fclose(plugin->to_plugin);
  if (plugin->from_plugin != nullptr) fclose(plugin->from_plugin);
  plugin->to_plugin = nullptr;
  plugin->from_plugin = nullptr;
}

void mark_broken(kix_doc_preprocessor_plugin *plugin) {
  plugin->broken = 1;
  close_streams(plugin);
}

}  // namespace

int32_t read_answer_kix_doc_preprocessor_plugin(FILE *from, d_string *out, int32_t *broken) {
  if (broken != nullptr) *broken = 0;
  int32_t result = 0;
  std::string text;
  if (from == nullptr || !read_int(from, &result)) {
    if (broken != nullptr) *broken = 1;
    return 0;
  }
  if (result == 0) return 0;
  if (!read_text(from, &text)) {
    if (broken != nullptr) *broken = 1;
    return 0;
  }
  if (out != nullptr) memcpy_d_string(out, text.data(), text.size());
  return result;
}

kix_doc_preprocessor_plugin *open_kix_doc_preprocessor_plugin(const char *command_line) {
  FILE *to = nullptr;
  FILE *from = nullptr;
  if (kxpopen_cl(&to, &from, nullptr, command_line) == 0) {
    if (to != nullptr) fclose(to);
    if (from != nullptr) fclose(from);
    return nullptr;
  }
  auto *plugin =
      static_cast<kix_doc_preprocessor_plugin *>(kx_alloc0(sizeof(kix_doc_preprocessor_plugin)));
  if (plugin == nullptr) {
    if (to != nullptr) fclose(to);
    if (from != nullptr) fclose(from);
    return nullptr;
  }
  plugin->to_plugin = to;
  plugin->from_plugin = from;
  if (to == nullptr || from == nullptr) {
    mark_broken(plugin);
    return plugin;
  }
  setvbuf(to, nullptr, _IONBF, 0);
  setvbuf(from, nullptr, _IONBF, 0);
  // The greeting's value is kept, not checked; a program that sends none
  // converts nothing.
  if (!read_int(from, &plugin->greeting)) mark_broken(plugin);
  return plugin;
}

int32_t apply_kix_doc_preprocessor_plugin(kix_doc_preprocessor_plugin *plugin,
                                          const char *extension, const d_string *content,
                                          d_string *out) {
  if (plugin == nullptr || plugin->broken != 0) return 0;
  const char *ext = extension != nullptr ? extension : "";
  const char *bytes = content != nullptr && content->buffer != nullptr ? content->buffer : "";
  const uint64_t n = content != nullptr && content->buffer != nullptr ? content->length : 0;
  if (!write_int(plugin->to_plugin, 1) || !write_text(plugin->to_plugin, ext, strlen(ext)) ||
      !write_text(plugin->to_plugin, bytes, n)) {
    mark_broken(plugin);
    return 0;
  }
  int32_t broken = 0;
  const int32_t result = read_answer_kix_doc_preprocessor_plugin(plugin->from_plugin, out, &broken);
  if (broken != 0) mark_broken(plugin);
  return result;
}

void close_kix_doc_preprocessor_plugin(kix_doc_preprocessor_plugin *plugin) {
  if (plugin == nullptr) return;
  if (plugin->broken == 0) write_int(plugin->to_plugin, 0);
  close_streams(plugin);
  kx_free(plugin);
}

int32_t run_kix_doc_preprocessor_plugin_streams(kix_doc_converter converter, void *data,
                                                FILE *in, FILE *out) {
  if (in == nullptr || out == nullptr) return -1;
  if (!write_int(out, 1)) return -1;
  std::string extension, content;
  d_string *doc = init_d_string(0);
  d_string *converted = init_d_string(0);
  int32_t status = 0;
  if (doc == nullptr || converted == nullptr) status = -1;
  while (status == 0) {
    int32_t command = 0;
    if (!read_int(in, &command) || command == 0) break;
    if (command != 1) continue;
    if (!read_text(in, &extension) || !read_text(in, &content)) {
      status = -1;
      break;
    }
    memcpy_d_string(doc, content.data(), content.size());
    clear_d_string(converted);
    const int32_t result =
        converter != nullptr ? converter(extension.c_str(), doc, converted, data) : 0;
    bool ok = write_int(out, result);
    if (ok && result != 0)
      ok = write_text(out, converted->buffer != nullptr ? converted->buffer : "",
                      converted->length);
    if (!ok) status = -1;
  }
  if (doc != nullptr) free_d_string(doc);
  if (converted != nullptr) free_d_string(converted);
  return status;
}

void run_kix_doc_preprocessor_plugin(kix_doc_converter converter, void *data) {
  // Before any other use of the two streams, as setvbuf requires.
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  run_kix_doc_preprocessor_plugin_streams(converter, data, stdin, stdout);
}
