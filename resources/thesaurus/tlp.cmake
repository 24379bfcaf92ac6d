# The English language package "en.utf8.tlp" and the package context
# "tlp.context" (docs/language-packages.md): the word tagger en.utf8.wtagger,
# the English dictionary for analysis and, its text reversed (lemma to
# form:tag), for generation, the phrase patterns of en_np_tags.txt and
# en_pn_tags.txt. Included by resources/CMakeLists.txt after the morphology
# resources.
set(tlp_dir ${CMAKE_CURRENT_LIST_DIR})
find_package(Python3 COMPONENTS Interpreter)
set(tlp_context ${QUV_MISC_DIR}/tlp.context)
add_custom_command(
  OUTPUT ${tlp_context}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${tlp_dir}/tlp.context ${tlp_context}
  DEPENDS ${tlp_dir}/tlp.context
  COMMENT "Package context tlp.context"
  VERBATIM)
set(tlp_outputs ${tlp_context})
if(Python3_FOUND AND TARGET thstool AND TARGET wtagger_resources AND TARGET mdic_resources_en)
  set(tlp_work ${CMAKE_BINARY_DIR}/resources/thesaurus)
  set(en_forms ${CMAKE_BINARY_DIR}/resources/morphology/en_mdic/forms.txt)
  set(en_mdic ${QUV_MISC_DIR}/en.utf8.AnaInfTagFas.mdic)
  add_custom_command(
    OUTPUT ${QUV_MISC_DIR}/en.utf8.tlp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tlp_work}
    COMMAND ${Python3_EXECUTABLE} ${tlp_dir}/reverse_forms.py ${en_forms} ${tlp_work}/en_gen.txt
    COMMAND morphtool mdic --work ${tlp_work} ${tlp_work}/en_gen.txt ${tlp_work}/en_gen.mdic
    COMMAND thstool package ${QUV_MISC_DIR}/en.utf8.wtagger ${tlp_work}/en_gen.mdic ${en_mdic}
            ${QUV_MISC_DIR}/en.utf8.tlp ${tlp_dir}/en_np_tags.txt ${tlp_dir}/en_pn_tags.txt
    DEPENDS thstool morphtool ${tlp_dir}/reverse_forms.py ${tlp_dir}/en_np_tags.txt
            ${tlp_dir}/en_pn_tags.txt ${QUV_MISC_DIR}/en.utf8.wtagger ${en_mdic}
    COMMENT "English language package en.utf8.tlp"
    VERBATIM)
  list(APPEND tlp_outputs ${QUV_MISC_DIR}/en.utf8.tlp)
else()
  message(STATUS "en.utf8.tlp: the English tagger or dictionary is not built (scripts/install-deps.sh)")
endif()
add_custom_target(tlp_resources ALL DEPENDS ${tlp_outputs})
if(TARGET wtagger_resources AND TARGET mdic_resources_en)
  add_dependencies(tlp_resources wtagger_resources mdic_resources_en)
endif()
