# The English word tagger "en.utf8.wtagger" (docs/tagger-resources.md): the
# lexicon's words with their tags and roots as a word dictionary weighted by
# the lexicon's counts, a tag automaton from its tag transitions, and a word
# grammar laying WordNet's two- and three-word nouns over their spans.
# Included by CMakeLists.txt once the lexicon and WordNet are known there.
set(wt_work ${CMAKE_CURRENT_BINARY_DIR}/en_wtagger)
set(wt_parts ${wt_work}/words.txt ${wt_work}/contexts.txt ${wt_work}/rules.txt ${wt_work}/top.txt)
add_custom_command(
  OUTPUT ${wt_parts}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_wtagger.py ${lexicon_dir}
          ${wordnet_dir} ${en_analyser} ${wt_work}
  DEPENDS make_wtagger.py make_english.py en_tag_table.txt
  COMMENT "English word tagger texts"
  VERBATIM)
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/en.utf8.wtagger
  COMMAND morphtool wdic build ${wt_work}/words.txt ${wt_work}/en.wdic
  COMMAND morphtool bugw build ${wt_work}/rules.txt ${wt_work}/top.txt ${wt_work}/en.bugw
  COMMAND morphtool tagaut --wdic ${wt_work}/en.wdic
          --tokens ${en_work}/tokens.txt --grammar ${wt_work}/en.bugw
          ${wt_work}/contexts.txt ${QUV_MISC_DIR}/en.utf8.wtagger
  DEPENDS morphtool ${wt_parts} ${en_work}/tokens.txt
  COMMENT "English word tagger en.utf8.wtagger"
  VERBATIM)
add_custom_target(wtagger_resources ALL DEPENDS ${QUV_MISC_DIR}/en.utf8.wtagger)
