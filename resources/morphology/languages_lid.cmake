# The language identifier "languages.lid" of the ready tree: Debian's word
# lists of eleven languages, each under its language id in ISO-8859-1 and
# under id + 142 in UTF-8 (docs/morphtool.md). Spanish adds the inflected
# forms of hunspell-es's dictionary, which the word list mostly lacks.
find_package(Python3 COMPONENTS Interpreter)
find_program(LID_UNMUNCH unmunch)
set(lid_dict /usr/share/dict)
# id, encoding of the list (or "hunspell": a .dic/.aff pair), list
set(lid_lists
    2:utf-8:${lid_dict}/american-english
    3:utf-8:${lid_dict}/french
    4:utf-8:${lid_dict}/spanish
    4:hunspell:/usr/share/hunspell/es_ES
    5:utf-8:${lid_dict}/ngerman
    6:utf-8:${lid_dict}/portuguese
    7:utf-8:${lid_dict}/danish
    8:utf-8:${lid_dict}/dutch
    9:iso-8859-1:${lid_dict}/swedish
    11:iso-8859-1:${lid_dict}/bokmaal
    12:utf-8:${lid_dict}/italian
    14:utf-8:${lid_dict}/polish)
set(lid_work ${CMAKE_CURRENT_BINARY_DIR}/languages_lid)
set(lid_missing)
foreach(entry ${lid_lists})
  string(REGEX REPLACE "^[^:]*:[^:]*:" "" lid_path "${entry}")
  if(entry MATCHES "^[^:]*:hunspell:")
    set(lid_path ${lid_path}.dic)
  endif()
  if(NOT EXISTS ${lid_path})
    list(APPEND lid_missing ${lid_path})
  endif()
endforeach()
if(NOT LID_UNMUNCH)
  list(APPEND lid_missing unmunch)
endif()
if(NOT Python3_FOUND OR lid_missing)
  message(STATUS "languages.lid: word lists missing (scripts/install-deps.sh): ${lid_missing}")
  return()
endif()
# The lists in both encodings live only while morphtool reads them.
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/languages.lid
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_language_lists.py
          $<TARGET_FILE:morphtool> ${QUV_MISC_DIR}/languages.lid ${lid_work}
          --unmunch=${LID_UNMUNCH} ${lid_lists}
  DEPENDS morphtool make_language_lists.py
  COMMENT "Language identifier languages.lid"
  VERBATIM)
add_custom_target(languages_lid_resource ALL DEPENDS ${QUV_MISC_DIR}/languages.lid)
