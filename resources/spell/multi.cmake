# The multi-language speller "spell.ms" and its configuration "spell.multi":
# languages.lid (resources/morphology), the Latin-1 word tokenizer
# latin1.tkz (runs of letters; every byte of 128 and above counts as well),
# the English speller above and French and German spellers of Debian's
# word lists (wfrench, wngerman) in ISO-8859-1, built with one-edit phases
# in which a missing letter costs less than an extra one (latin1_edits.phase).
# language:code:list
set(MULTI_LISTS french:fr:/usr/share/dict/french german:de:/usr/share/dict/ngerman)
set(multi_missing)
foreach(entry ${MULTI_LISTS})
  string(REGEX REPLACE "^[^:]*:[^:]*:" "" list "${entry}")
  if(NOT EXISTS ${list})
    list(APPEND multi_missing ${list})
  endif()
endforeach()
if(multi_missing OR NOT EN_SPELLER OR NOT TARGET languages_lid_resource)
  message(STATUS "spell.ms: a word list, the English speller or languages.lid is missing (scripts/install-deps.sh)")
  return()
endif()
set(multi_outputs)
foreach(entry ${MULTI_LISTS})
  string(REGEX REPLACE ":.*$" "" language "${entry}")
  string(REGEX REPLACE "^[^:]*:([^:]*):.*$" "\\1" code "${entry}")
  string(REGEX REPLACE "^[^:]*:[^:]*:" "" list "${entry}")
  set(words ${CMAKE_CURRENT_BINARY_DIR}/${code}_words.txt)
  set(speller ${QUV_MISC_DIR}/${code}.latin1.speller)
  add_custom_command(
    OUTPUT ${words}
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/latin1_list.py ${list} ${words}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/latin1_list.py ${list}
    COMMENT "${language} speller word list"
    VERBATIM)
  add_custom_command(
    OUTPUT ${speller}
    COMMAND spelltool build ${words} ${CMAKE_CURRENT_SOURCE_DIR}/latin1_edits.phase ${speller}
    DEPENDS spelltool ${words} ${CMAKE_CURRENT_SOURCE_DIR}/latin1_edits.phase
    COMMENT "${language} speller ${code}.latin1.speller"
    VERBATIM)
  list(APPEND multi_outputs ${speller})
endforeach()
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/latin1.tkz
  COMMAND spelltool multi --tokenizer [A-Za-z] ${QUV_MISC_DIR}/latin1.tkz
  DEPENDS spelltool
  COMMENT "Latin-1 word tokenizer latin1.tkz"
  VERBATIM)
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/spell.multi
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/spell.multi
          ${QUV_MISC_DIR}/spell.multi
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/spell.multi
  COMMENT "Multi-language speller configuration spell.multi"
  VERBATIM)
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/spell.ms
  COMMAND spelltool multi ${QUV_MISC_DIR}/spell.multi ${QUV_MISC_DIR}/spell.ms
  DEPENDS spelltool ${QUV_MISC_DIR}/spell.multi ${QUV_MISC_DIR}/latin1.tkz ${EN_SPELLER}
          ${multi_outputs} ${QUV_MISC_DIR}/languages.lid
  COMMENT "Multi-language speller spell.ms"
  VERBATIM)
add_custom_target(multi_speller_resources ALL DEPENDS ${QUV_MISC_DIR}/spell.ms)
add_dependencies(multi_speller_resources languages_lid_resource speller_resources)
