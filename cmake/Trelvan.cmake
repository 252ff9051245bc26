# Shared compile settings and helpers for every target of the project.

# Numeric code must give the same bits whatever the thread count: no
# contraction into fused multiply-adds, no fast-math.
set(TRELVAN_WARNINGS -Wall -Wextra)
# GCC 12 reports a false -Wrestrict for "literal" + std::string&& at -O2
# (GCC bug 105651); it fires inside libstdc++ and says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TRELVAN_WARNINGS -Wno-restrict)
endif()
set(TRELVAN_FP -ffp-contract=off)

set(TRELVAN_SAN_FLAGS "")
if(TRELVAN_SANITIZE)
  set(TRELVAN_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(TRELVAN_TSAN)
  set(TRELVAN_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

# Folder layout beside the built program: <build>/bin/trelvan, and the
# settings file, lookup tables and model file one level above it.
set(TRELVAN_STAGE_DIR ${CMAKE_BINARY_DIR})
set(TRELVAN_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

function(trelvan_setup_target target)
  target_compile_options(${target} PRIVATE ${TRELVAN_WARNINGS} ${TRELVAN_FP} ${TRELVAN_SAN_FLAGS})
  if(TRELVAN_SAN_FLAGS)
    target_link_options(${target} PRIVATE ${TRELVAN_SAN_FLAGS})
  endif()
endfunction()

# trelvan_library(<name> DEPS <targets...>): a static library made of every
# .cpp in the calling folder (and its kernels/ subfolder when asked).
function(trelvan_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  trelvan_setup_target(${name})
  if(TRELVAN_SAN_FLAGS)
    target_link_options(${name} INTERFACE ${TRELVAN_SAN_FLAGS})
  endif()
endfunction()

# trelvan_test_suite(<name> LIBS <targets...> [EXCLUDE <files...>]
# [WHOLE_SUITES <suites...>]): one GoogleTest program made of every .cpp in
# the calling folder but the excluded ones, its cases registered with CTest
# one by one, except the suites named in WHOLE_SUITES: each of those is one
# CTest entry (their fixture loads a case once per process, and a process per
# case would load it for every case).
function(trelvan_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXTRA_SOURCES;PROPERTIES;EXCLUDE;WHOLE_SUITES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  trelvan_setup_target(${name})
  # "ENVIRONMENT A=1;B=2" reaches gtest_discover_tests as separate list
  # elements, and it would set only A=1 and take B=2 for a property name. Take
  # the variables (the elements with '=' after ENVIRONMENT) out and set them
  # on the discovered tests from an include file that ctest reads afterwards.
  set(props "")
  set(env "")
  set(inEnv FALSE)
  foreach(p IN LISTS ARG_PROPERTIES)
    if(p STREQUAL "ENVIRONMENT")
      set(inEnv TRUE)
    elseif(inEnv AND p MATCHES "=")
      list(APPEND env "${p}")
    else()
      set(inEnv FALSE)
      list(APPEND props "${p}")
    endif()
  endforeach()
  set(filter "")
  foreach(suite IN LISTS ARG_WHOLE_SUITES)
    add_test(NAME ${suite} COMMAND ${name} --gtest_filter=${suite}.*)
    if(props)
      set_tests_properties(${suite} PROPERTIES ${props})
    endif()
    if(env)
      set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${env}")
    endif()
    string(APPEND filter ":${suite}.*")
  endforeach()
  if(filter)
    string(SUBSTRING "${filter}" 1 -1 filter)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${filter}" PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
  if(env)
    set(envFile ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(GENERATE OUTPUT ${envFile} CONTENT
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envFile})
  endif()
endfunction()

# trelvan_case_suite(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT
# <VAR=value...>]): a GoogleTest program whose fixture loads a case once for
# all its tests, registered as the one CTest entry <name>: discovery would run
# every test in a process of its own and load the case once per test.
function(trelvan_case_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  trelvan_setup_target(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()
