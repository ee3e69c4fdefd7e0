# serwis_library(<folder> DEPS <libs...>): the static library of one src folder,
# built from every .cpp in it.
function(serwis_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(serwis_${folder} STATIC ${srcs})
  target_include_directories(serwis_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(serwis_${folder} PUBLIC ${ARG_DEPS})
endfunction()

# serwis_tests(<folder> DEPS <libs...>): one GoogleTest executable per tests
# folder, built from every *_test.cpp in it; each test case is a ctest test.
function(serwis_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*_helpers.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${folder}_tests ${srcs})
  target_include_directories(${folder}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src
                                                     ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${folder}_tests PRIVATE ${ARG_DEPS} GTest::gtest_main
                                                GTest::gmock)
  # Tests find the built programs and the source tree through these.
  target_compile_definitions(${folder}_tests PRIVATE
                             SERWIS_BIN_DIR="${PROJECT_BINARY_DIR}"
                             SERWIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${folder}_tests DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "SERWIS_SCREEN=headless")
endfunction()
