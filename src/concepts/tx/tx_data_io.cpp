// The binary form of the pattern data (versions 1 to 13 read, 6 to 13
// written) and its file.
#include "concepts/tx/tx_data.h"

#include "foundation/hooks.h"

int32_t write_tx_data(FILE *, const tx_data *) { return 0; }
int32_t savef_tx_data(FILE *, const tx_data *) { return 0; }
int32_t save_tx_data(const char *, const tx_data *) { return 0; }
tx_data *read_tx_data(FILE *) { return nullptr; }
tx_data *load_tx_data(const char *) { return nullptr; }
