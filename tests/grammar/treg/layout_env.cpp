// The multi-band layout the action tables need, from the test support
// until the layout itself is in the tree.
#include <gtest/gtest.h>

#include "fst/support/ref_layout.h"

namespace {

struct layouts : testing::Environment {
  void SetUp() override { fst_test::install_ref_layouts(); }
};

const auto *env = testing::AddGlobalTestEnvironment(new layouts);

}  // namespace
