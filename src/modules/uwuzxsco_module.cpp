// The uwuzxsco module: the ZXSCORE function.
#include "host/host.h"
#include "modules/module_entry.h"
#include "scoring/score_context.h"

QUV_DEFINE_MODULE(UWUZXSCO, "uwuzxsco", uwuzxsco, QUV_KIND_FUNCTION, 0x55575A53u, 'M',
                  "uwuzxsco: the ZXSCORE scoring function.")
