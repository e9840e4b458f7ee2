# Build conventions shared by every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Qt is built with reduced relocations and wants -fPIC, not -fPIE, in executables too.
set(CMAKE_CXX_COMPILE_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
set(CMAKE_AUTOMOC ON)
# Executables need not relink when a shared library they use is rebuilt.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Most of a source's compile time is spent reading Qt's headers and emitting the same inline code
# again, so sources are compiled sixteen at a time in one unit: a build from scratch takes about a
# third less processor time than with eight, while a one-file change still rebuilds one unit.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

find_program(KIVORA_CCACHE ccache)
if(KIVORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${KIVORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KIVORA_CCACHE})
endif()

# mold links the many test executables in a fraction of ld's time.
find_program(KIVORA_MOLD mold)
if(KIVORA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

option(KIVORA_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(KIVORA_SANITIZE)
  # GCC 12's vptr check of a call through a member-function pointer reads the object from a register
  # set only on the virtual branch, so every such call in a slot is reported as a stack underflow.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Where the host finds the application: data/app.so and data/ui_assets beside the executable.
set(KIVORA_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
set(KIVORA_DATA_DIR ${KIVORA_OUTPUT_DIR}/data)

function(kivora_project_options target)
  # A source compiled inside a unity file counts as a header to GCC, which then warns about every
  # coroutine frame holding a type from the source's anonymous namespace.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-subobject-linkage)
  # glib and GStreamer headers use "signals" as a name; Qt code spells Q_SIGNALS and Q_EMIT.
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A test's own code needs no -O2: -O1 compiles it about a third faster. What it tests (the libraries)
# and the benchmarks keep the build's level; Debug builds stay unoptimised.
function(kivora_test_code_options target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
endfunction()

# The tests of one kind (unit, ui, integration) are compiled together into one executable: QtTest's
# and the application's headers are most of a test source's compile time, and each executable costs a
# link. Each test still runs as its own CTest test, selected by its source. Benchmarks and tests with
# a main() of their own keep their own executable.
function(kivora_test_bundle out)
  get_filename_component(kind_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(kind ${kind_dir} NAME)
  set(bundle ${kind}_tests)
  if(NOT TARGET ${bundle})
    add_executable(${bundle} ${PROJECT_SOURCE_DIR}/tests/support/test_bundle_main.cpp)
    target_link_libraries(${bundle} PRIVATE Qt6::Test)
    kivora_project_options(${bundle})
    target_include_directories(${bundle} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${bundle} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/test_bundle.h)
    kivora_test_code_options(${bundle})
    set_target_properties(${bundle} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  endif()
  set(${out} ${bundle} PARENT_SCOPE)
endfunction()

# kivora_add_test(NAME sip_parser LABEL unit SOURCES a.cpp LIBS sip [ENV K=V ...] [TIMEOUT s]
#                 [WRAPPER cmd ...] [DEFINES D=V ...] [DEPENDS target ...])
# Names begin with their area; each test carries exactly one label. DEFINES reach the whole kind's
# executable; DEPENDS are built before it.
function(kivora_add_test)
  # VARIANT names a second run of the same test, <NAME>_<VARIANT>, with VARIANT_ENV added to its
  # environment and VARIANT_ARGS (test functions, say) given to it: another sound server, for one.
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;VARIANT"
    "SOURCES;LIBS;ENV;WRAPPER;DEFINES;DEPENDS;VARIANT_ENV;VARIANT_ARGS" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|ui|integration|bench)$")
    message(FATAL_ERROR "test ${T_NAME}: label must be unit, ui, integration or bench")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(KIVORA_SANITIZE)
    # A sanitizer build runs several times slower; the time-out only guards against a hang.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
  endif()

  set(main_source "")
  foreach(source ${T_SOURCES})
    if(source MATCHES "\\.cpp$")
      get_filename_component(path ${source} ABSOLUTE)
      file(STRINGS ${path} test_main REGEX "^QTEST_(GUILESS_)?MAIN\\(")
      if(test_main)
        set(main_source ${path})
        break()
      endif()
    endif()
  endforeach()

  if(T_LABEL STREQUAL "bench" OR NOT main_source)
    set(target ${T_NAME})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE Qt6::Test)
    kivora_project_options(${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    set(command $<TARGET_FILE:${target}>)
    if(NOT T_LABEL STREQUAL "bench")
      kivora_test_code_options(${target})
    endif()
  else()
    kivora_test_bundle(target)
    target_sources(${target} PRIVATE ${T_SOURCES})
    file(RELATIVE_PATH main_path ${PROJECT_SOURCE_DIR} ${main_source})
    set(command $<TARGET_FILE:${target}> ${main_path})
    # `cmake --build --target <test>` still builds the test.
    add_custom_target(${T_NAME})
    add_dependencies(${T_NAME} ${target})
  endif()
  target_link_libraries(${target} PRIVATE ${T_LIBS})
  if(T_DEFINES)
    target_compile_definitions(${target} PRIVATE ${T_DEFINES})
  endif()
  if(T_DEPENDS)
    add_dependencies(${target} ${T_DEPENDS})
  endif()

  set(environment "QT_QPA_PLATFORM=offscreen;KIVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KIVORA_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
  add_test(NAME ${T_NAME} COMMAND ${T_WRAPPER} ${command})
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
  if(T_VARIANT)
    add_test(NAME ${T_NAME}_${T_VARIANT} COMMAND ${T_WRAPPER} ${command} ${T_VARIANT_ARGS})
    set_tests_properties(${T_NAME}_${T_VARIANT} PROPERTIES
      LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment};${T_VARIANT_ENV}")
  endif()
endfunction()
