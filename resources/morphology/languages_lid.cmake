# The language identifier "languages.lid" of the ready tree: Debian's word
# lists of eleven languages, each under its language id in ISO-8859-1 and
# under id + 142 in UTF-8 (docs/morphtool.md).
find_package(Python3 COMPONENTS Interpreter)
set(lid_dict /usr/share/dict)
# id, encoding of the list, list
set(lid_lists
    2:utf-8:${lid_dict}/american-english
    3:utf-8:${lid_dict}/french
    4:utf-8:${lid_dict}/spanish
    5:utf-8:${lid_dict}/ngerman
    6:utf-8:${lid_dict}/portuguese
    7:utf-8:${lid_dict}/danish
    8:utf-8:${lid_dict}/dutch
    9:iso-8859-1:${lid_dict}/swedish
    11:iso-8859-1:${lid_dict}/bokmaal
    12:utf-8:${lid_dict}/italian
    14:utf-8:${lid_dict}/polish)
set(lid_work ${CMAKE_CURRENT_BINARY_DIR}/languages_lid)
set(lid_files)
set(lid_args)
set(lid_missing)
foreach(entry ${lid_lists})
  string(REGEX MATCH "^[0-9]+" lid_id "${entry}")
  string(REGEX REPLACE "^[^:]*:[^:]*:" "" lid_path "${entry}")
  if(NOT EXISTS ${lid_path})
    list(APPEND lid_missing ${lid_path})
  endif()
  math(EXPR lid_twin "${lid_id} + 142")
  list(APPEND lid_files ${lid_work}/${lid_id}.latin1 ${lid_work}/${lid_id}.utf8)
  list(APPEND lid_args ${lid_id}=${lid_work}/${lid_id}.latin1 ${lid_twin}=${lid_work}/${lid_id}.utf8)
endforeach()
if(NOT Python3_FOUND OR lid_missing)
  message(STATUS "languages.lid: word lists missing (scripts/install-deps.sh): ${lid_missing}")
  return()
endif()
add_custom_command(
  OUTPUT ${lid_files}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_language_lists.py ${lid_work}
          ${lid_lists}
  DEPENDS make_language_lists.py
  COMMENT "Word lists of languages.lid"
  VERBATIM)
add_custom_command(
  OUTPUT ${QUV_MISC_DIR}/languages.lid
  COMMAND morphtool lid ${QUV_MISC_DIR}/languages.lid ${lid_args}
  DEPENDS morphtool ${lid_files}
  COMMENT "Language identifier languages.lid"
  VERBATIM)
add_custom_target(languages_lid_resource ALL DEPENDS ${QUV_MISC_DIR}/languages.lid)
