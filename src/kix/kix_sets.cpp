// Index loader: loads of every kind, index sets and virtual servers.
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_global.h"
#include "kix/kix_image.h"
#include "kix/kix_loader.h"
#include "tokenize/tokenizer_o.h"

namespace {

kix *new_set(uint32_t n, plmr *region) {
  kix *set = init_with_plmr_kix(region);
  if (set == nullptr) return nullptr;
  set->kind = KIX_SET;
  set->members = static_cast<kix **>(region != nullptr ? plmr_alloc(region, (n == 0 ? 1 : n) * sizeof(kix *))
                                                       : kx_alloc0((n == 0 ? 1 : n) * sizeof(kix *)));
  if (set->members == nullptr) {
    rm_kix(set, 0);
    return nullptr;
  }
  for (uint32_t i = 0; i < n; ++i) set->members[i] = nullptr;
  set->nb_members = n;
  return set;
}

// Loads member i from a prefix as a single index; a set is whole or not
// loaded at all, so a member that fails fails the set.
bool load_member(kix *set, uint32_t i, kix_loader *l, const char *prefix, plmr *region, plmr *region2) {
  l->kind = KIX_LOAD_SINGLE;
  strcpy_d_string(l->prefix, prefix);
  set->members[i] = load_from_loader_kix(l, region, region2);
  return set->members[i] != nullptr;
}

kix *refuse_set(kix *set, kix_loader *l, int32_t kind) {
  rm_kix(set, 0);
  l->kind = kind;
  return nullptr;
}

}  // namespace

kix *load_from_loader_kix(kix_loader *l, plmr *region, plmr *region2) {
  if (l == nullptr || l->refused) return nullptr;
  plmr *r = l->mmap_level >= 2 ? region : nullptr;
  switch (l->kind) {
    case KIX_LOAD_SINGLE: return load_single_from_loader_kix(l, r, region2);
    case KIX_LOAD_BUILDER: return load_single_builder_from_loader_kix(l, r, region2);
    case KIX_LOAD_MAIN_AUX: return load_main_aux_from_loader_kix(l, region, region2);
    case KIX_LOAD_MAIN_BUILDER: return load_main_builder_from_loader_kix(l, region, region2);
    case KIX_LOAD_SET: return load_multi_from_loader_kix(l, region, region2);
    case KIX_LOAD_VSERVER: return load_vserver_from_loader_kix(l, region, region2);
    default: return nullptr;
  }
}

kix *load_main_aux_from_loader_kix(kix_loader *l, plmr *region, plmr *region2) {
  if (l == nullptr) return nullptr;
  plmr *r = l->mmap_level >= 2 ? region : nullptr;
  kix *set = new_set(2, r);
  if (set == nullptr) return nullptr;
  const std::string main = l->main_prefix->buffer, aux = l->aux_prefix->buffer;
  if (!load_member(set, 1, l, aux.c_str(), region, region2) || !load_member(set, 0, l, main.c_str(), region, region2))
    return refuse_set(set, l, KIX_LOAD_MAIN_AUX);
  global_update_multi_kix(set, r);
  l->kind = KIX_LOAD_MAIN_AUX;
  return set;
}

kix *load_multi_from_loader_kix(kix_loader *l, plmr *region, plmr *region2) {
  if (l == nullptr) return nullptr;
  plmr *r = l->mmap_level >= 2 ? region : nullptr;
  const uint32_t n = static_cast<uint32_t>(l->nb_set_prefixes);
  kix *set = new_set(n, r);
  if (set == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const std::string prefix = get_at_d_strings(nullptr, l->set_prefixes, i);
    if (!load_member(set, i, l, prefix.c_str(), region, region2)) return refuse_set(set, l, KIX_LOAD_SET);
  }
  global_update_multi_kix(set, r);
  l->kind = KIX_LOAD_SET;
  return set;
}

kix *load_main_builder_from_loader_kix(kix_loader *l, plmr *region, plmr *region2) {
  if (l == nullptr) return nullptr;
  plmr *r = l->mmap_level >= 2 ? region : nullptr;
  const std::string main = l->main_prefix->buffer, aux = l->aux_prefix->buffer;
  l->kind = KIX_LOAD_BUILDER;
  strcpy_d_string(l->prefix, aux.c_str());
  kix *builder = load_single_builder_from_loader_kix(l, r, region2);
  // The main index's alphabet image numbers the builder's terms after its own.
  strcpy_d_string(l->alph_path, (main + ".salph").c_str());
  kix_alph *mapped = get_mmap_kix_alph_with_plmr(l->alph_path->buffer, region2);
  if (mapped != nullptr) {
    if (l->alph != nullptr && l->alph->older == nullptr) l->alph->older = mapped;
    else if (l->alph == nullptr) l->alph = mapped;
    else rm_kix_alph(mapped, 0);
  }
  l->kind = KIX_LOAD_SINGLE;
  strcpy_d_string(l->prefix, main.c_str());
  kix *index = load_single_from_loader_kix(l, r, region2);
  l->kind = KIX_LOAD_MAIN_BUILDER;
  if (index == nullptr && builder == nullptr) return nullptr;
  if (index != nullptr && builder != nullptr && index->tokenizer != nullptr) {
    add_count_tokenizer_o(index->tokenizer);
    builder->tokenizer = index->tokenizer;
  }
  const uint32_t n = (index != nullptr ? 1 : 0) + (builder != nullptr ? 1 : 0);
  kix *set = new_set(n, r);
  if (set == nullptr) {
    rm_kix(index, 0);
    rm_kix(builder, 0);
    return nullptr;
  }
  uint32_t i = 0;
  if (index != nullptr) set->members[i++] = index;
  if (builder != nullptr) set->members[i++] = builder;
  if (n == 2) global_update_multi_kix(set, r);
  return set;
}

kix *load_vserver_from_loader_kix(kix_loader *l, plmr *region, plmr *) {
  // A virtual server without any remote server has nothing to send to.
  if (l == nullptr || l->nb_remote < 1) return nullptr;
  plmr *r = l->mmap_level >= 2 ? region : nullptr;
  const uint32_t n = static_cast<uint32_t>(l->nb_remote);
  for (int32_t e = 0; e < l->nb_vs_entries; ++e) {
    int32_t member = get_at_dl_tab(l->vs_members, static_cast<uint32_t>(e));
    if (member < 0 || static_cast<uint32_t>(member) >= n) return nullptr;
  }
  kix *set = new_set(n, r);
  if (set == nullptr) return nullptr;
  if (l->nb_vs_entries > 0) {
    set->vs_members = init_dl_tab(100);
    set->vs_prefixes = init_d_strings(100);
    if (set->vs_members == nullptr || set->vs_prefixes == nullptr) return refuse_set(set, l, KIX_LOAD_VSERVER);
    for (int32_t e = 0; e < l->nb_vs_entries; ++e) {
      set_at_dl_tab(set->vs_members, static_cast<uint32_t>(e), get_at_dl_tab(l->vs_members, static_cast<uint32_t>(e)));
      set_at_d_strings(set->vs_prefixes, static_cast<uint32_t>(e),
                       get_at_d_strings(nullptr, l->vs_prefixes, static_cast<uint32_t>(e)));
    }
    set->nb_vs_entries = static_cast<uint32_t>(l->nb_vs_entries);
  }
  for (uint32_t i = 0; i < n; ++i) {
    kix *m = init_with_plmr_kix(r);
    if (m == nullptr) return refuse_set(set, l, KIX_LOAD_VSERVER);
    m->kind = KIX_REMOTE;
    m->host = init_d_string_with_plmr(100, r);
    if (m->host != nullptr) strcpy_d_string(m->host, get_at_d_strings(nullptr, l->remote_hosts, i));
    m->port = get_at_dl_tab(l->remote_ports, i);
    set->members[i] = m;
  }
  return set;
}
