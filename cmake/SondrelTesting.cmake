# sondrel_add_test(name SOURCES a.cpp ... LIBS lib ...)
# One GoogleTest executable, registered with CTest as one test. In the Windows
# builds CTest runs it through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
if(SONDREL_BUILD_TESTS)
  enable_testing()
  if(NOT TARGET gtest_main)
    # Debian ships the GoogleTest sources; building them serves every target alike.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endif()

function(sondrel_add_test name)
  if(NOT SONDREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gtest)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# sondrel_test_path(<var> <path>)
# The form of an absolute build-machine path that a test program opens: the
# Windows builds run under Wine, which maps the Unix root to drive Z:.
function(sondrel_test_path out path)
  if(WIN32)
    set(${out} "Z:${path}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()
