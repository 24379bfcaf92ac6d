# The Chinese and Japanese taggers' resources (docs/tagger-resources.md):
# from a dictionary of open data, SCRIPT writes the texts of a
# dictionary-only rule tagger over the blank-joined words of the language's
# Unicode tokenizer and the text of the driver's dictionary; morphtool
# makes LANG.utf8.std.hntagger, its wrapper LANG.utf8.std.htagger and
# LANG.utf8.AnaInfTagFas.mdic in misc/zxine. SCRIPT runs as
# SCRIPT SOURCE WORK_DIR [ARGS...]; DEPENDS names the files it reads.
function(cjk_tagger lang script source)
  cmake_parse_arguments(PARSE_ARGV 3 cjk "" "" "ARGS;DEPENDS")
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${lang}_cjk)
  set(hntagger ${QUV_MISC_DIR}/${lang}.utf8.std.hntagger)
  set(htagger ${QUV_MISC_DIR}/${lang}.utf8.std.htagger)
  set(mdic ${QUV_MISC_DIR}/${lang}.utf8.AnaInfTagFas.mdic)
  add_custom_command(
    OUTPUT ${work}/recipe.txt ${work}/dic.txt ${work}/forms.txt
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${source} ${work} ${cjk_ARGS}
    DEPENDS ${script} ${cjk_DEPENDS}
    COMMENT "Tagger texts of ${lang}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${hntagger} ${htagger}
    COMMAND morphtool build ${work}/recipe.txt ${hntagger}
    COMMAND morphtool htagger wrap ${hntagger} ${htagger}
    DEPENDS morphtool ${work}/recipe.txt ${work}/dic.txt
    COMMENT "Tagger ${lang}.utf8.std.htagger"
    VERBATIM)
  add_custom_command(
    OUTPUT ${mdic}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/mdic
    COMMAND morphtool mdic --work ${work}/mdic ${work}/forms.txt ${mdic}
    DEPENDS morphtool ${work}/forms.txt
    COMMENT "Dictionary ${lang}.utf8.AnaInfTagFas.mdic"
    VERBATIM)
  add_custom_target(cjk_tagger_resources_${lang} ALL DEPENDS ${hntagger} ${htagger} ${mdic})
endfunction()

set(jieba_dict /usr/lib/python3/dist-packages/jieba/dict.txt)
set(unicode_data /usr/share/unicode/UnicodeData.txt)
if(Python3_FOUND AND EXISTS ${jieba_dict} AND EXISTS ${unicode_data})
  cjk_tagger(zh make_chinese.py ${jieba_dict} ARGS ${unicode_data}
             DEPENDS ${unicode_data} zh_tag_table.txt zh_tag_mapping.txt zh_word_tokens.txt)
else()
  message(STATUS "Chinese tagger resources: python3-jieba's dictionary or unicode-data is missing (scripts/install-deps.sh)")
endif()

set(ipadic_dir /usr/share/mecab/dic/ipadic)
if(Python3_FOUND AND EXISTS ${ipadic_dir}/Noun.csv AND EXISTS ${unicode_data})
  cjk_tagger(jp make_japanese.py ${ipadic_dir} ARGS ${unicode_data} DEPENDS make_chinese.py ${unicode_data}
             ${CMAKE_SOURCE_DIR}/resources/dictionaries/make_text_dictionaries.py ${ipadic_dir}/unk.def
             ja_tag_table.txt ja_tag_mapping.txt ja_word_tokens.txt ja_rules.txt)
else()
  message(STATUS "Japanese tagger resources: mecab-ipadic's entries or unicode-data are missing (scripts/install-deps.sh)")
endif()

# The noun-phrase pattern sets LANG.np.fpat of the Unicode taggers, from
# the expressions LANG_np_patterns.txt.
add_executable(make_np_patterns make_np_patterns.cpp)
target_include_directories(make_np_patterns PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(make_np_patterns PRIVATE quv_tokenize)
set(np_sets)
foreach(lang zh jp)
  add_custom_command(
    OUTPUT ${QUV_MISC_DIR}/${lang}.np.fpat
    COMMAND make_np_patterns ${CMAKE_CURRENT_SOURCE_DIR}/${lang}_np_patterns.txt ${QUV_MISC_DIR}/${lang}.np.fpat
    DEPENDS make_np_patterns ${lang}_np_patterns.txt
    COMMENT "Noun-phrase patterns ${lang}.np.fpat"
    VERBATIM)
  list(APPEND np_sets ${QUV_MISC_DIR}/${lang}.np.fpat)
endforeach()
add_custom_target(np_pattern_resources ALL DEPENDS ${np_sets})

# The Unicode taggers of the driver: chinese.uhtagger and jp.uhtagger join
# the language's Unicode tokenizer, the character map chmap.bin, the tagger
# LANG.utf8.std.htagger and the noun-phrase patterns LANG.np.fpat.
set(uhtagger_files)
foreach(pair "zh;chinese" "jp;jp")
  list(GET pair 0 lang)
  list(GET pair 1 name)
  if(NOT TARGET cjk_tagger_resources_${lang})
    continue()
  endif()
  set(out ${QUV_MISC_DIR}/${name}.uhtagger)
  add_custom_command(
    OUTPUT ${out}
    COMMAND morphtool uhtagger wrap ${out} ${QUV_MISC_DIR}/${lang}.utf8.std.htagger ${QUV_MISC_DIR}/${lang}.utkzo
            ${QUV_MISC_DIR}/chmap.bin ${QUV_MISC_DIR}/${lang}.np.fpat
    DEPENDS morphtool ${QUV_MISC_DIR}/${lang}.utf8.std.htagger ${QUV_MISC_DIR}/${lang}.utkzo
            ${QUV_MISC_DIR}/chmap.bin ${QUV_MISC_DIR}/${lang}.np.fpat
    COMMENT "Unicode tagger ${name}.uhtagger"
    VERBATIM)
  list(APPEND uhtagger_files ${out})
endforeach()
if(uhtagger_files)
  add_custom_target(uhtagger_resources ALL DEPENDS ${uhtagger_files})
  # The tokenizers and the character map come from other folders' targets.
  add_dependencies(uhtagger_resources segment_resources encodings_resources np_pattern_resources)
  foreach(lang zh jp)
    if(TARGET cjk_tagger_resources_${lang})
      add_dependencies(uhtagger_resources cjk_tagger_resources_${lang})
    endif()
  endforeach()
endif()
