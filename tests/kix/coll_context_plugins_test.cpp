// A configuration's preprocessor plug-ins: started for their extensions
// (new ones added without a kind), reachable from each, and closed with the
// configuration; a command that cannot start ends the process with its
// message.
#include <gtest/gtest.h>

#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "kix/coll_context.h"
#include "kix/doc_plugin.h"

namespace {

const std::string kPeer = KIX_PLUGIN_PEER;

d_strings *names(std::initializer_list<const char *> list) {
  d_strings *t = init_d_strings(4);
  uint32_t i = 0;
  for (const char *s : list) set_at_d_strings(t, i++, s);
  return t;
}

TEST(CollContextPlugins, APluginServesItsExtensionsOldAndNewAndClosesWithTheConfiguration) {
  coll_context *cc = init_coll_context();
  set_extension_coll_context(cc, "pdf", "txt");
  d_strings *exts = names({"pdf", "ps"});
  add_preprocessor_plugin_coll_context(cc, exts, (kPeer + " describe").c_str());
  rm_d_strings(exts, 0);
  ASSERT_EQ(cc->nb_plugins, 1);
  ASSERT_EQ(cc->nb_exts, 2);
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, cc->exts, 1)), "ps");
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, cc->ext_types, 1)), "");
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, cc->ext_types, 0)), "txt");
  auto *plugin = static_cast<kix_doc_preprocessor_plugin *>(get_at_dp_tab(cc->plugins, 0));
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(get_at_dp_tab(cc->ext_plugins, 0), plugin);
  EXPECT_EQ(get_at_dp_tab(cc->ext_plugins, 1), plugin);
  d_string *in = init_d_string(8), *out = init_d_string(8);
  memcpy_d_string(in, "abc", 3);
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(plugin, "ps", in, out), 2);
  EXPECT_EQ(std::string(out->buffer, out->length), "ps|3|abc");
  free_d_string(in);
  free_d_string(out);
  rm_coll_context(cc, 0);  // closes the plug-in: no process or pipe is left
}

TEST(CollContextPluginsDeathTest, ACommandThatCannotStartEndsTheProcessWithItsMessage) {
  EXPECT_EXIT(
      {
        coll_context *cc = init_coll_context();
        d_strings *exts = names({"pdf"});
        add_preprocessor_plugin_coll_context(cc, exts, "/nonexistent/converter -x");
      },
      ::testing::ExitedWithCode(1), "Cannot launch document preprocessor plugin \"/nonexistent/converter -x\"");
}

}  // namespace
