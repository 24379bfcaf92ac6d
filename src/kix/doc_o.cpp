// The empty document view.
#include "kix/doc_o.h"

#include "foundation/hooks.h"

doc_o *init_doc_o() { return static_cast<doc_o *>(kx_alloc0(sizeof(doc_o))); }
