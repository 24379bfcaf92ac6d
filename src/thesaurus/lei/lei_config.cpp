// The configuration text of a fact-extraction object: KEY=path lines.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei.h"

namespace {

std::string trimmed(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

char *copy(const std::string &s) {
  auto *out = static_cast<char *>(kx_alloc0(s.size() + 1));
  if (out != nullptr) std::memcpy(out, s.data(), s.size());
  return out;
}

}  // namespace

lei_config *load_lei_config(const char *path) {
  FILE *f = path == nullptr ? nullptr : fopen(path, "rb");
  if (f == nullptr) {
    kx_exception(0, (std::string("Unable to open ") + (path == nullptr ? "" : path) + ".").c_str());
    return nullptr;
  }
  const std::string file = path;
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  auto *c = static_cast<lei_config *>(kx_alloc0(sizeof(lei_config)));
  c->path = copy(file);
  c->keys = init_at_val();
  std::string all;
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, f)) > 0;) all.append(chunk, got);
  fclose(f);
  uint32_t n = 0;
  bool ok = true;
  for (size_t pos = 0; ok && pos < all.size();) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) nl = all.size();
    const std::string text = trimmed(all.substr(pos, nl - pos));
    pos = nl + 1;
    ++n;
    if (text.empty() || text[0] == '#') continue;
    const size_t eq = text.find('=');
    const std::string k = eq == std::string::npos ? "" : trimmed(text.substr(0, eq));
    const std::string v = eq == std::string::npos ? "" : trimmed(text.substr(eq + 1));
    // A zero byte would cut the key or the path short unseen.
    if (k.empty() || v.empty() || text.find('\0') != std::string::npos) {
      kx_exception(0, (file + ": line " + std::to_string(n) + " is not KEY=path.").c_str());
      ok = false;
      break;
    }
    // A character-set tokenizer is written in place of a path.
    const bool as_written = v[0] == '/' || (k == "TOKENIZER" && v.rfind("charset:", 0) == 0);
    set_info_at_val(c->keys, k.c_str(), (as_written ? v : folder + v).c_str());
  }
  if (!ok) {
    rm_lei_config(c);
    return nullptr;
  }
  return c;
}

void rm_lei_config(lei_config *c) {
  if (c == nullptr) return;
  rm_at_val(c->keys, 0);
  kx_free(c->path);
  kx_free(c);
}
