# Test set-up shared by every folder.
#  ty_add_test(<name> SOURCES ... [LIBS ...] [WINDOW]) builds a GoogleTest
#  program and registers its cases; under the Windows builds they run under
#  Wine through the launcher, inside the wine fixture.
include(GoogleTest)

option(TY_SANITIZE "Build native code with address and undefined-behaviour sanitizers" OFF)
if(NOT WIN32 AND TY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # The standard library's own checks too: an index at a container's end
  # within its capacity is no fault that the sanitizers see.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(TY_GTEST_MAIN GTest::gtest_main)
  set(TY_GTEST GTest::gtest)
  set(TY_GMOCK GTest::gmock)
  if(TY_RUNS_HERE)
    set(TY_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TY_WINE_RUN} ${CMAKE_BINARY_DIR})
    add_test(NAME wine.setup COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh ${CMAKE_BINARY_DIR} setup)
    add_test(NAME wine.cleanup COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh ${CMAKE_BINARY_DIR} cleanup)
    set_tests_properties(wine.setup PROPERTIES FIXTURES_SETUP wine)
    set_tests_properties(wine.cleanup PROPERTIES FIXTURES_CLEANUP wine)
  endif()
else()
  find_package(GTest REQUIRED)
  set(TY_GTEST_MAIN GTest::gtest_main)
  set(TY_GTEST GTest::gtest)
  set(TY_GMOCK GTest::gmock)
endif()

function(ty_add_test name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${TY_GTEST_MAIN} ${TY_GMOCK})
  if(WIN32 AND NOT TY_RUNS_HERE)
    return()   # built, never run
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
  if(WIN32)
    list(APPEND props FIXTURES_REQUIRED wine)
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}> PROPERTIES ${props})
endfunction()
