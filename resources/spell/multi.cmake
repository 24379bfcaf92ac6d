# The multi-language speller "spell.ms" and its configuration "spell.multi":
# languages.lid (resources/morphology), the Latin-1 letter tokenizer and
# the English thread speller above. French and German take spellers of the
# thread spellers' word lists built with one-edit phases in which a missing
# letter costs less than an extra one (latin1_edits.phase), without compound
# spellers: the compound spellers' suggestions, tried first, rank the
# intended word first less often.
if(NOT TSPELLERS OR NOT TARGET languages_lid_resource)
  message(STATUS "spell.ms: the thread spellers or languages.lid are missing (scripts/install-deps.sh)")
  return()
endif()
set(multi_outputs)
foreach(code fr de)
  set(words ${CMAKE_CURRENT_BINARY_DIR}/${code}_words.txt)
  set(speller ${QUV_MISC_DIR}/${code}.latin1.speller)
  add_custom_command(
    OUTPUT ${speller}
    COMMAND spelltool build ${words} ${CMAKE_CURRENT_SOURCE_DIR}/latin1_edits.phase ${speller}
    DEPENDS spelltool ${words} ${CMAKE_CURRENT_SOURCE_DIR}/latin1_edits.phase
    COMMENT "${code} speller ${code}.latin1.speller"
    VERBATIM)
  list(APPEND multi_outputs ${speller})
endforeach()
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
  DEPENDS spelltool ${QUV_MISC_DIR}/spell.multi ${multi_outputs} ${QUV_MISC_DIR}/latin1.tkz
          ${QUV_MISC_DIR}/en.latin1.tspeller ${QUV_MISC_DIR}/languages.lid
  COMMENT "Multi-language speller spell.ms"
  VERBATIM)
list(APPEND SPELL_OUTPUTS ${QUV_MISC_DIR}/spell.ms)
set(SPELL_MULTI 1)
