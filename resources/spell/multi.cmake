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

# The ranked French speller: word counts of the French Debian Reference
# (debian-reference-fr) as a classifier (fr.freq.cl) and fr.rs, the plain
# French speller ranked by them.
set(FR_REFERENCE /usr/share/debian-reference/debian-reference.fr.txt.gz)
if(EXISTS ${FR_REFERENCE} AND EXISTS /usr/share/dict/french)
  set(FR_COUNTS ${CMAKE_CURRENT_BINARY_DIR}/fr_counts.txt)
  set(FR_FREQ ${QUV_MISC_DIR}/fr.freq.cl)
  set(FR_RS ${QUV_MISC_DIR}/fr.rs)
  set(FR_RS_CONFIG ${CMAKE_CURRENT_BINARY_DIR}/fr_rs.cfg)
  file(WRITE ${FR_RS_CONFIG} "fr: ${QUV_MISC_DIR}/fr.latin1.speller, SIMPLE_FREQ=${FR_FREQ}\n")
  add_custom_command(
    OUTPUT ${FR_COUNTS}
    COMMAND python3 -B ${CMAKE_CURRENT_SOURCE_DIR}/fr_counts.py ${FR_COUNTS}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fr_counts.py ${CMAKE_CURRENT_SOURCE_DIR}/fortune_counts.py ${FR_REFERENCE}
    COMMENT "French word counts"
    VERBATIM)
  add_custom_command(
    OUTPUT ${FR_FREQ}
    COMMAND spelltool ranked --classifier ${FR_COUNTS} ${FR_FREQ}
    DEPENDS spelltool ${FR_COUNTS}
    COMMENT "French word frequencies fr.freq.cl"
    VERBATIM)
  add_custom_command(
    OUTPUT ${FR_RS}
    COMMAND spelltool ranked --write ${FR_RS_CONFIG} ${FR_RS}
    DEPENDS spelltool ${FR_FREQ} ${QUV_MISC_DIR}/fr.latin1.speller ${FR_RS_CONFIG}
    COMMENT "Ranked French speller fr.rs"
    VERBATIM)
  list(APPEND SPELL_OUTPUTS ${FR_FREQ} ${FR_RS})
endif()

# The French speller of en.qspeller's "fr" line, fr.forms.latin1.speller:
# the words of wfrench and the forms of hunspell-fr's list that hunspell
# accepts (fr_forms.py), with the one-edit phase of the French speller
# above. wfrench alone lacks many plurals, verb forms and the technical
# words of everyday requests ("cookie", "horodatages", "désallouée").
set(FR_HUNSPELL /usr/share/hunspell/fr)
find_program(HUNSPELL_PROGRAM hunspell)
find_program(UNMUNCH_PROGRAM unmunch)
if(EXISTS ${FR_HUNSPELL}.dic AND EXISTS ${FR_HUNSPELL}.aff AND EXISTS /usr/share/dict/french
   AND HUNSPELL_PROGRAM AND UNMUNCH_PROGRAM)
  set(FR_FORMS ${CMAKE_CURRENT_BINARY_DIR}/fr_forms.txt)
  set(FR_FORMS_SPELLER ${QUV_MISC_DIR}/fr.forms.latin1.speller)
  add_custom_command(
    OUTPUT ${FR_FORMS}
    COMMAND python3 -B ${CMAKE_CURRENT_SOURCE_DIR}/fr_forms.py ${FR_HUNSPELL}.dic ${FR_HUNSPELL}.aff
            /usr/share/dict/french ${FR_FORMS}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fr_forms.py ${CMAKE_CURRENT_SOURCE_DIR}/latin1_words.py
            ${FR_HUNSPELL}.dic ${FR_HUNSPELL}.aff /usr/share/dict/french
    COMMENT "French forms word list"
    VERBATIM)
  add_custom_command(
    OUTPUT ${FR_FORMS_SPELLER}
    COMMAND spelltool build ${FR_FORMS} ${CMAKE_CURRENT_SOURCE_DIR}/latin1_edits.phase ${FR_FORMS_SPELLER}
    DEPENDS spelltool ${FR_FORMS} ${CMAKE_CURRENT_SOURCE_DIR}/latin1_edits.phase
    COMMENT "French speller fr.forms.latin1.speller"
    VERBATIM)
  list(APPEND SPELL_OUTPUTS ${FR_FORMS_SPELLER})
  set(SPELL_FR_FORMS 1)
endif()
