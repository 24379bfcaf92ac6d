# The wrapped taggers LANG.utf8.std.htagger (version 5), one per rule
# tagger LANG.utf8.std.hntagger made above; the engine driver loads these.
foreach(lang en fr de)
  if(lang STREQUAL "en")
    set(inner_target tagger_resources)
  else()
    set(inner_target tagger_resources_${lang})
  endif()
  if(NOT TARGET ${inner_target})
    continue()
  endif()
  add_custom_command(
    OUTPUT ${QUV_MISC_DIR}/${lang}.utf8.std.htagger
    COMMAND morphtool htagger wrap ${QUV_MISC_DIR}/${lang}.utf8.std.hntagger
            ${QUV_MISC_DIR}/${lang}.utf8.std.htagger
    DEPENDS morphtool ${QUV_MISC_DIR}/${lang}.utf8.std.hntagger
    COMMENT "Wrapped tagger ${lang}.utf8.std.htagger"
    VERBATIM)
  add_custom_target(htagger_resources_${lang} ALL DEPENDS ${QUV_MISC_DIR}/${lang}.utf8.std.htagger)
  add_dependencies(htagger_resources_${lang} ${inner_target})
endforeach()
