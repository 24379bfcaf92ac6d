// The uwuqdsco module: the QDSCORE function.
#include "host/host.h"
#include "modules/module_entry.h"
#include "scoring/score_context.h"

QUV_DEFINE_MODULE(UWUQDSCO, "uwuqdsco", uwuqdsco, QUV_KIND_FUNCTION, 0x55575144u, 'M',
                  "uwuqdsco: the QDSCORE scoring function.")
