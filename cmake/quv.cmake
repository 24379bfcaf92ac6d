# Helpers shared by the folders' CMakeLists.txt.

# quv_library(<folder> [DEPS <targets>...] [PUBLIC_LIBS <libs>...])
# Builds src/<folder>/*.cpp (one level) into the static library quv_<name>,
# where <name> is the folder's path with '/' as '_'.
function(quv_library folder)
  cmake_parse_arguments(Q "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.c)
  add_library(quv_${name} STATIC ${srcs})
  target_include_directories(quv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(quv_${name} PUBLIC ${Q_DEPS} ${Q_PUBLIC_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUV_LIBRARIES quv_${name})
endfunction()

# Benchmarks and fuzz targets link every library of the tree.
function(quv_all_libraries out)
  get_property(libs GLOBAL PROPERTY QUV_LIBRARIES)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# quv_test_suite(<folder> [DEPS <targets>...])
# One GoogleTest executable per src/ folder from tests/<folder>/*.cpp,
# registered with CTest under the label <folder> with '/' as '_'.
function(quv_test_suite folder)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE
    QUV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUV_BUILD_ROOT="${QUV_ROOT_DIR}")
  gtest_discover_tests(test_${name}
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${name}
    DISCOVERY_TIMEOUT 60)
endfunction()
