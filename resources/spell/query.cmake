# The query speller of the ready tree (docs/query-speller.md): spell.qsp,
# written by spelltool from a special-speller configuration of spell.ms,
# latin1.tkz and the Latin-1 case semantic (no special spellers), and its
# text configuration en.qspeller, which adds the character map, the case
# mapping, the ranked English speller and the French and German spellers;
# and spell.sqs, the memory image of spell.qsp.
if(NOT SPELL_MULTI OR NOT SPELL_RANKED OR NOT SPELL_FR_FORMS OR NOT TARGET encodings_resources)
  message(STATUS "spell.qsp: spell.ms, en.rs, fr.forms.latin1.speller or the encoding resources are missing")
  return()
endif()
set(QS_CASE ${QUV_MISC_DIR}/latin1.case)
set(QS_CONFIG ${CMAKE_CURRENT_BINARY_DIR}/spell_qsp.cfg)
# Special-speller configurations take their paths as written.
file(WRITE ${QS_CONFIG}
     "NB_SPECIAL_SPELLERS:0\nMULTI_SPELLER:${QUV_MISC_DIR}/spell.ms\n"
     "TOKENIZER:${QUV_MISC_DIR}/latin1.tkz\nCASE_SEMANTIC:${QS_CASE}\n")
add_custom_command(
  OUTPUT ${QS_CASE}
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/latin1_case.py ${QS_CASE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/latin1_case.py
  COMMENT "Latin-1 case semantic latin1.case"
  VERBATIM)
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/spell.qsp
  COMMAND spelltool query --write ${QS_CONFIG} ${QUV_MISC_DIR}/spell.qsp
  DEPENDS spelltool ${QS_CONFIG} ${QS_CASE} ${QUV_MISC_DIR}/spell.ms ${QUV_MISC_DIR}/latin1.tkz
  COMMENT "Query speller spell.qsp"
  VERBATIM)
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/en.qspeller
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/en.qspeller
          ${QUV_MISC_DIR}/en.qspeller
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/en.qspeller
  COMMENT "Query speller configuration en.qspeller"
  VERBATIM)
# Its memory image, which a configuration maps through "BINDATA= spell.sqs".
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/spell.sqs
  COMMAND spelltool image query_speller ${QUV_MISC_DIR}/spell.qsp ${QUV_MISC_DIR}/spell.sqs
  DEPENDS spelltool ${QUV_MISC_DIR}/spell.qsp
  COMMENT "Query speller image spell.sqs"
  VERBATIM)
list(APPEND SPELL_OUTPUTS ${QS_CASE} ${QUV_MISC_DIR}/spell.qsp ${QUV_MISC_DIR}/en.qspeller
     ${QUV_MISC_DIR}/spell.sqs)
set(SPELL_QUERY 1)
