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
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE project_warnings)
endfunction()

# add_test_suite(name DIR dir DEPS ...): one GoogleTest program per test folder.
function(add_test_suite name)
  cmake_parse_arguments(T "" "" "DIR;DEPS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${T_DIR}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${T_DEPS} test_support GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
