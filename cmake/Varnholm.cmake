# Project-wide compile settings and helpers shared by every folder.

add_library(varnholm_warnings INTERFACE)
target_compile_options(varnholm_warnings INTERFACE
  # Not -Wpedantic: the platform structures use anonymous unions as the platform declares them.
  -Wall -Wextra -Wno-unused-parameter
  $<$<BOOL:${VARNHOLM_WERROR}>:-Werror>)

if(VARNHOLM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# varnholm_library(<name> [DEPS <targets>...])
# A static library of every .cpp/.c file in the calling folder (or SOURCES).
# Engine headers are included from the project root: "foundation/String.h".
function(varnholm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE varnholm_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# varnholm_test(<name> SOURCES <files>... [LIBS <targets>...] [ENV <VAR=value>...]
#               [LABELS <labels>...] [TIMEOUT <seconds>])
# One GoogleTest executable; each test case becomes one CTest test.
function(varnholm_test name)
  # SERIAL: the test runs alone (it reads what a shared X server shows).
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main varnholm_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The discovered tests' properties pass through one more list expansion,
  # which would keep only the first ENVIRONMENT entry: the environment is set
  # by running the test (and its discovery) through env instead.
  if(ARG_ENV)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ARG_ENV})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL ${ARG_SERIAL} LABELS "${ARG_LABELS}")
endfunction()
