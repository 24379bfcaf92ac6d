# The reference cuts of the Chinese and Japanese checks, made by Debian's
# own tools (Debian's python3 for jieba, whatever python the build runs),
# and the resources the checks read.
set(debian_python /usr/bin/python3)
set(zh_fortunes /usr/share/games/fortunes/chinese /usr/share/games/fortunes/tang300
                /usr/share/games/fortunes/song100)
set(cjk_refs)
if(EXISTS ${debian_python} AND EXISTS /usr/lib/python3/dist-packages/jieba/posseg
   AND EXISTS /usr/share/games/fortunes/chinese)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zh_fortunes_lines.txt ${CMAKE_CURRENT_BINARY_DIR}/zh_fortunes_jieba.txt
    COMMAND ${debian_python} ${CMAKE_CURRENT_SOURCE_DIR}/peers/jieba_tags.py
            ${CMAKE_CURRENT_BINARY_DIR}/zh_fortunes_lines.txt ${CMAKE_CURRENT_BINARY_DIR}/zh_fortunes_jieba.txt
            ${zh_fortunes}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/peers/jieba_tags.py ${CMAKE_SOURCE_DIR}/tests/support/cjk_reference_roles.py
            ${CMAKE_SOURCE_DIR}/tests/support/jieba_roles.txt
    COMMENT "jieba's cut of fortunes-zh"
    VERBATIM)
  list(APPEND cjk_refs ${CMAKE_CURRENT_BINARY_DIR}/zh_fortunes_jieba.txt)
endif()
if(cjk_refs)
  add_custom_target(cjk_references DEPENDS ${cjk_refs})
  add_dependencies(test_morphology cjk_references)
endif()
foreach(lang zh jp)
  if(TARGET cjk_tagger_resources_${lang})
    add_dependencies(test_morphology cjk_tagger_resources_${lang})
  endif()
endforeach()
if(TARGET np_pattern_resources)
  add_dependencies(test_morphology np_pattern_resources)
  target_compile_definitions(test_morphology PRIVATE
    QUV_MAKE_NP_PATTERNS="$<TARGET_FILE:make_np_patterns>")
endif()
if(TARGET segment_resources)
  add_dependencies(test_morphology segment_resources)
endif()
if(TARGET uhtagger_resources)
  add_dependencies(test_morphology uhtagger_resources)
endif()
