// The lists of a pattern data's classifier patterns.
#include "concepts/tx/tx_combine.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"

namespace {

int32_t classifier_patterns(d_strings *names, dl_tab *numbers, dl_tab *kinds, const tx_data *data,
                            bool full) {
  if (names == nullptr || numbers == nullptr || data == nullptr || data->kinds == nullptr) return 0;
  int32_t count = 0;
  for (uint32_t i = 0; i < data->nb_patterns; ++i) {
    const int32_t kind = data->kinds[i];
    if (kind != TX_KIND_CLASSIFIER && kind != TX_KIND_ICLASSIFIER) continue;
    const char *name = full && data->full_name_offsets ? get_full_pattern_name_from_id_tx_data(i, data)
                                                        : get_pattern_name_from_id_tx_data(i, data);
    d_strings_add_str(names, name ? name : "");
    set_at_dl_tab(numbers, static_cast<uint64_t>(count), static_cast<int32_t>(i));
    if (kinds) set_at_dl_tab(kinds, static_cast<uint64_t>(count), kind);
    ++count;
  }
  return count;
}

}  // namespace

int32_t get_classifier_names_and_ids_tx_data(d_strings *names, dl_tab *numbers, dl_tab *kinds,
                                             const tx_data *data) {
  return classifier_patterns(names, numbers, kinds, data, false);
}

int32_t get_classifier_full_names_and_ids_tx_data(d_strings *names, dl_tab *numbers, dl_tab *kinds,
                                                  const tx_data *data) {
  return classifier_patterns(names, numbers, kinds, data, true);
}
