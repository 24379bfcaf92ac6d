#include "classic_index/upkeep_context.h"

kx_upkeep_context_services &kx_upkeep_context_service_table() {
  static kx_upkeep_context_services table = collection_context_upkeep_services();
  return table;
}

uint32_t index_field_count_kx_upkeep(const collection_context *context) {
  const kx_upkeep_context_services &s = kx_upkeep_context_service_table();
  if (context == nullptr || s.index_field_count == nullptr) return 1;
  const int32_t f = s.index_field_count(context);
  return f > 0 ? static_cast<uint32_t>(f) : 1;
}
