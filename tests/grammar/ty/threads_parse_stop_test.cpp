// Parses whose callbacks stop them, on two threads at once, while a third
// thread makes and releases engines: each parse ends with its own message.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "lr_fixtures.h"

namespace {

void *stop_with_word(void *target, dp_tab *values) {
  auto *prefix = static_cast<std::string *>(target);
  auto *token = static_cast<tlex_token *>(get_at_dp_tab(values, 0));
  set_parse_error_from_callback((*prefix + get_match_string_tlex_token(token)).c_str());
  return token;
}

}  // namespace

TEST(ThreadsParseStop, EachParseKeepsItsOwnStopMessage) {
  tlex *lexer = lr_test::words_lexer();
  ty_lri_builder *b =
      lr_test::builder_of({{"expr", "term"}, {"expr", "expr", "term"}, {"term", "_TERM"}}, lexer);
  set_callback_ty_lri_builder(b, 3, stop_with_word, "stop");
  ty *parser = init_ty();
  parser->tables = build_from_num_rules_ty_lri(b);
  ASSERT_NE(parser->tables, nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  auto run = [&](std::string prefix, const char *text, std::string expected) {
    ty_engine *engine = init_ty_engine();
    for (int k = 0; k < 300; ++k) {
      if (parse_str_ty(&prefix, text, parser, engine) != 0 ||
          get_str_at_parse_error_point_ty(engine) != expected)
        ++wrong;
    }
    rm_ty_engine(engine, 0);
  };
  std::thread releaser([&] {
    while (!done) rm_ty_engine(init_ty_engine(), 0);
  });
  std::thread one(run, std::string("one:"), "ab cd", "one:ab");
  std::thread two(run, std::string("two:"), "xyz", "two:xyz");
  one.join();
  two.join();
  done = true;
  releaser.join();
  EXPECT_EQ(wrong, 0);
  rm_ty(parser, 0);
  rm_tlex(lexer, 0);
}
