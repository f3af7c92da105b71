# quelmor_add_test_suite(<name> LIBS <libs...> [GUI] [FOLDERS <sub-folders...>] [SOURCES <extra sources...>])
# Builds one GoogleTest executable from every *_test.cpp in the calling
# folder (and in the sub-folders named, where the tests mirror the code's
# folders) and registers each test case with CTest.
function(quelmor_add_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "LIBS;FOLDERS;SOURCES" ${ARGN})
  set(test_patterns ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(folder ${ARG_FOLDERS})
    list(APPEND test_patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  endforeach()
  file(GLOB test_sources CONFIGURE_DEPENDS ${test_patterns})
  add_executable(${name} ${test_sources} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_GUI)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE QUELMOR_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                             QUELMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_GUI)
    # Qt and fontconfig keep caches alive until exit; those are not our leaks.
    # One value per property: a list would be read as further property names.
    # A dialog that never closes would block its test for ever: end it.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
