// The compiled-in rows of the table of layouts, one per layout that exists.
#include "fst/fso_layouts.h"

#include "fst/fsobject.h"

const fso_layout_row fso_layout_table[] = {
    {0, "none", nullptr, nullptr, FSO_SHAPE_NONE, nullptr, nullptr, nullptr, -1},
};
const size_t fso_layout_table_size = 0;
