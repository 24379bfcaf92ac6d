// Index loader: the description of what to load, its setters and the
// option-map reader.
#include "kix/kix_loader.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/kix_alph.h"
#include "kix/kix_image.h"

namespace {

void set_text(d_string *s, const char *text) { strcpy_d_string(s, text != nullptr ? text : ""); }

// The next word ended by one blank (or the end); *p moves past the blank.
std::string word(const char **p) {
  const char *start = *p;
  while (**p != 0 && **p != ' ') ++*p;
  std::string w(start, static_cast<size_t>(*p - start));
  if (**p == ' ') ++*p;
  return w;
}

// The leading decimal count; *p moves past the first word.
long leading_count(const char **p) {
  long n = strtol(*p, nullptr, 10);
  while (**p != 0 && **p != ' ') ++*p;
  if (**p == ' ') ++*p;
  return n < 0 ? 0 : n;
}

void set_two_prefixes(kix_loader *l, const char *text, int32_t kind) {
  if (l == nullptr) return;
  l->kind = kind;
  if (text == nullptr) text = "";
  const char *blank = strchr(text, ' ');
  const char *p = blank != nullptr ? blank + 1 : text + strlen(text);
  set_text(l->main_prefix, word(&p).c_str());
  set_text(l->aux_prefix, word(&p).c_str());
}

void release_alph(kix_loader *l) {
  if (l->alph != nullptr) rm_kix_alph(l->alph, 0);
  l->alph = nullptr;
}

}  // namespace

kix_loader *init_kix_loader() {
  auto *l = static_cast<kix_loader *>(kx_alloc0(sizeof(kix_loader)));
  if (l == nullptr) return nullptr;
  l->prefix = init_d_string(100);
  l->main_prefix = init_d_string(100);
  l->aux_prefix = init_d_string(100);
  l->set_prefixes = init_d_strings(100);
  l->remote_hosts = init_d_strings(100);
  l->remote_ports = init_dl_tab(100);
  l->vs_members = init_dl_tab(100);
  l->vs_prefixes = init_d_strings(100);
  l->alph_path = init_d_string(100);
  l->speller_config = init_d_string(100);
  l->load_toc = l->load_concordance = l->load_wildcard_expander = 1;
  if (!l->prefix || !l->main_prefix || !l->aux_prefix || !l->set_prefixes || !l->remote_hosts ||
      !l->remote_ports || !l->vs_members || !l->vs_prefixes || !l->alph_path || !l->speller_config) {
    rm_kix_loader(l, 0);
    return nullptr;
  }
  return l;
}

void rm_kix_loader(kix_loader *l, int32_t) {
  if (l == nullptr) return;
  for (d_string *s : {l->prefix, l->main_prefix, l->aux_prefix, l->alph_path, l->speller_config}) free_d_string(s);
  for (d_strings *s : {l->set_prefixes, l->remote_hosts, l->vs_prefixes})
    if (s != nullptr) rm_d_strings(s, s->owner);
  free_dl_tab(l->remote_ports);
  free_dl_tab(l->vs_members);
  release_alph(l);
  kx_free(l);
}

void clear_kix_loader(kix_loader *l) {
  if (l == nullptr) return;
  l->kind = KIX_LOAD_SINGLE;
  for (d_string *s : {l->prefix, l->main_prefix, l->aux_prefix, l->alph_path, l->speller_config}) clear_d_string(s);
  for (d_strings *s : {l->set_prefixes, l->remote_hosts, l->vs_prefixes}) clear_d_strings(s);
  clear_dl_tab(l->remote_ports);
  clear_dl_tab(l->vs_members);
  l->nb_set_prefixes = l->nb_remote = l->nb_vs_entries = 0;
  l->mmap_level = 0;
  l->alph_kind = 0;
  l->load_toc = l->load_concordance = l->load_wildcard_expander = 1;
  l->refused = 0;
  release_alph(l);
}

void set_prefix_kix_loader(kix_loader *l, const char *prefix) {
  if (l == nullptr) return;
  l->kind = KIX_LOAD_SINGLE;
  set_text(l->prefix, prefix);
}

void set_builder_prefix_kix_loader(kix_loader *l, const char *prefix) {
  if (l == nullptr) return;
  l->kind = KIX_LOAD_BUILDER;
  set_text(l->prefix, prefix);
}

void set_main_prefix_kix_loader(kix_loader *l, const char *prefix) {
  if (l != nullptr) set_text(l->main_prefix, prefix);
}

void set_aux_prefix_kix_loader(kix_loader *l, const char *prefix) {
  if (l != nullptr) set_text(l->aux_prefix, prefix);
}

void set_main_aux_prefix_kix_loader(kix_loader *l, const char *text) {
  set_two_prefixes(l, text, KIX_LOAD_MAIN_AUX);
}

void set_main_builder_prefix_kix_loader(kix_loader *l, const char *text) {
  set_two_prefixes(l, text, KIX_LOAD_MAIN_BUILDER);
}

void add_multi_prefix_kix_loader(kix_loader *l, const char *prefix) {
  if (l == nullptr || prefix == nullptr) return;
  if (set_at_d_strings(l->set_prefixes, static_cast<uint32_t>(l->nb_set_prefixes), prefix)) ++l->nb_set_prefixes;
}

void set_multi_prefix_kix_loader(kix_loader *l, const char *text) {
  if (l == nullptr) return;
  l->kind = KIX_LOAD_SET;
  if (text == nullptr) return;
  const char *p = text;
  long n = leading_count(&p);
  for (long i = 0; i < n && *p != 0; ++i) add_multi_prefix_kix_loader(l, word(&p).c_str());
}

void add_vserver_kix_loader(kix_loader *l, const char *host, int32_t port) {
  if (l == nullptr || host == nullptr) return;
  const uint32_t i = static_cast<uint32_t>(l->nb_remote);
  if (!set_at_d_strings(l->remote_hosts, i, host) || set_at_dl_tab(l->remote_ports, i, port) == nullptr) return;
  ++l->nb_remote;
}

void set_vserver_kix_loader(kix_loader *l, const char *text) {
  if (l == nullptr) return;
  l->kind = KIX_LOAD_VSERVER;
  if (text == nullptr) return;
  const char *p = text;
  long n = leading_count(&p);
  for (long i = 0; i < n && *p != 0; ++i) {
    std::string host = word(&p);
    std::string port = word(&p);
    add_vserver_kix_loader(l, host.c_str(), static_cast<int32_t>(strtol(port.c_str(), nullptr, 10)));
  }
}

void set_vserver_config_kix_loader(kix_loader *l, const char *path) {
  if (l == nullptr || path == nullptr) return;
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return;
  d_string *line = init_d_string(100);
  while (line != nullptr && d_string_fgets(line, f)) {
    const char *text = line->buffer;
    if (*text == 0) continue;
    const char *p = text;
    long member = 0;
    while (*p >= '0' && *p <= '9') member = member * 10 + (*p++ - '0');
    bool good = p > text && *p == ':' && member <= INT32_MAX;
    if (!good) {
      kx_exception(KX_LEVEL_ERROR, "wrong format configuration for virtal server");
      // A loader whose configuration does not read serves nothing.
      l->refused = 1;
    }
    const char *rest = good ? p + 1 : p;
    const uint32_t i = static_cast<uint32_t>(l->nb_vs_entries);
    if (set_at_dl_tab(l->vs_members, i, static_cast<int32_t>(member)) != nullptr &&
        set_at_d_strings(l->vs_prefixes, i, rest))
      ++l->nb_vs_entries;
  }
  free_d_string(line);
  fclose(f);
}

void set_type_kix_loader(kix_loader *l, int32_t kind) {
  if (l != nullptr) l->kind = kind;
}
void set_mmap_level_kix_loader(kix_loader *l, int32_t level) {
  if (l != nullptr) l->mmap_level = level;
}
int32_t get_mmap_level_kix_loader(const kix_loader *l) { return l != nullptr ? l->mmap_level : 0; }
void set_load_toc_kix_loader(kix_loader *l, int32_t flag) {
  if (l != nullptr) l->load_toc = flag;
}
void set_load_concordance_kix_loader(kix_loader *l, int32_t flag) {
  if (l != nullptr) l->load_concordance = flag;
}
void set_load_wildcard_expander_kix_loader(kix_loader *l, int32_t flag) {
  if (l != nullptr) l->load_wildcard_expander = flag;
}
void set_speller_config_kix_loader(kix_loader *l, const char *path) {
  if (l != nullptr) set_text(l->speller_config, path);
}

void set_salph_kix_loader(kix_loader *l, const char *path, plmr *region) {
  if (l == nullptr) return;
  l->alph_kind = 1;
  set_text(l->alph_path, path);
  release_alph(l);
  if (path != nullptr) {
    l->alph = get_mmap_kix_alph_with_plmr(path, region);
    if (l->alph == nullptr) l->refused = 1;
  }
}

kix_loader *make_kix_loader(void *, const at_val *options, plmr *region) {
  kix_loader *l = init_kix_loader();
  if (l == nullptr) return nullptr;
  const char *v = nullptr;
  auto has = [&](const char *name) {
    v = get_info_value_at_val(name, options);
    return v != nullptr;
  };
  if (has("-prefix")) set_prefix_kix_loader(l, v);
  else if (has("-builder_prefix")) set_builder_prefix_kix_loader(l, v);
  else if (has("-main_aux_prefix")) set_main_aux_prefix_kix_loader(l, v);
  else if (has("-main_builder_prefix")) set_main_builder_prefix_kix_loader(l, v);
  else if (has("-multi_prefix")) set_multi_prefix_kix_loader(l, v);
  else if (has("-vsvr")) set_vserver_kix_loader(l, v);
  else l->kind = KIX_LOAD_NOTHING;
  if (has("-vsvr_conf")) set_vserver_config_kix_loader(l, v);
  if (has("-mmap")) l->mmap_level = static_cast<int32_t>(strtol(v, nullptr, 10));
  if (has("-speller_config")) set_speller_config_kix_loader(l, v);
  if (has("-alph")) {
    l->alph_kind = 0;
    set_text(l->alph_path, v);
    FILE *probe = fopen(v, "rb");
    if (probe != nullptr) {
      fclose(probe);
      l->alph = load_kix_alph(v);
      if (l->alph == nullptr) l->refused = 1;
    }
  } else if (has("-salph")) {
    set_salph_kix_loader(l, v, region);
  }
  if (has("-load_ccd")) l->load_concordance = static_cast<int32_t>(strtol(v, nullptr, 10));
  return l;
}
