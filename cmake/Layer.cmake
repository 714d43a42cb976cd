# The include check (cmake/layers.txt), a step that every layer waits for; it
# runs again when a source or the table changes.
set(layer_table ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
file(STRINGS ${layer_table} layer_rules REGEX "^[a-z_/]+:")
list(TRANSFORM layer_rules REPLACE "[/:].*" "")
list(REMOVE_DUPLICATES layer_rules)
set(layer_globs)
foreach(top IN LISTS layer_rules)
  list(APPEND layer_globs ${PROJECT_SOURCE_DIR}/${top}/*.h ${PROJECT_SOURCE_DIR}/${top}/*.cpp)
endforeach()
file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS ${layer_globs})
set(layer_stamp ${PROJECT_BINARY_DIR}/layers.checked)
add_custom_command(OUTPUT ${layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DTABLE=${layer_table} -DSTAMP=${layer_stamp}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${layer_table} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake ${layer_sources}
  COMMENT "Checking the includes against cmake/layers.txt"
  VERBATIM)
add_custom_target(layer_check DEPENDS ${layer_stamp})

# add_layer(name DIR dir... [EXCLUDE regex] [DEPS target...]): a static library
# of every .cpp under the given folders; new files are picked up without
# editing CMake.
function(add_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIR;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIR)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  add_dependencies(${name} layer_check)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE project_warnings)
endfunction()

# add_test_suite(name DIR dir... | FILES file... DEPS ...): one GoogleTest
# program per test folder, or of the files named.
function(add_test_suite name)
  cmake_parse_arguments(T "" "" "DIR;FILES;DEPS" ${ARGN})
  list(TRANSFORM T_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE found)
  foreach(dir IN LISTS T_DIR)
    file(GLOB_RECURSE in_dir CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND found ${in_dir})
  endforeach()
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${T_DEPS} test_support GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
