# Stop lists made at build time from the tagger dictionaries' closed-class
# words (make_stoplist.py, docs/tagger-resources.md): LANG.csv in
# misc/stoplists from the dictionary text DIC that TARGET makes. A language
# whose dictionary is not made (its data missing) gets no list.
function(dictionary_stoplist lang name target dic)
  if(NOT TARGET ${target})
    message(STATUS "Stop list ${name}.csv: the ${lang} tagger dictionary is not made")
    return()
  endif()
  set(out ${stoplist_dir}/${name}.csv)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/stoplists/make_stoplist.py ${lang} ${dic} ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/stoplists/make_stoplist.py ${dic}
    COMMENT "Stop list ${name}.csv"
    VERBATIM)
  add_custom_target(stoplist_${lang} ALL DEPENDS ${out})
  add_dependencies(stoplist_${lang} ${target})
  add_dependencies(stoplists stoplist_${lang})
endfunction()

find_package(Python3 COMPONENTS Interpreter)
set(morphology_work ${CMAKE_CURRENT_BINARY_DIR}/morphology)
dictionary_stoplist(fr french tagger_resources_fr ${morphology_work}/fr/dic.txt)
dictionary_stoplist(de german tagger_resources_de ${morphology_work}/de/dic.txt)
dictionary_stoplist(zh chinese cjk_tagger_resources_zh ${morphology_work}/zh_cjk/dic.txt)
dictionary_stoplist(jp japanese cjk_tagger_resources_jp ${morphology_work}/jp_cjk/dic.txt)
