# Build conventions shared by every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Qt wants -fPIC everywhere; using it for executables too lets every target share one precompiled header.
set(CMAKE_CXX_COMPILE_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
set(CMAKE_AUTOMOC ON)
# Executables need not relink when a shared library they use is rebuilt.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(KIVORA_CCACHE ccache)
if(KIVORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${KIVORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KIVORA_CCACHE})
endif()

option(KIVORA_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(KIVORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Where the host finds the application: data/app.so and data/ui_assets beside the executable.
set(KIVORA_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
set(KIVORA_DATA_DIR ${KIVORA_OUTPUT_DIR}/data)

function(kivora_project_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # glib and GStreamer headers use "signals" as a name; Qt code spells Q_SIGNALS and Q_EMIT.
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Two shared precompiled headers (one without widgets for the platform libraries), built once
# and reused by every target. They take the libraries' include folders but none of their
# QT_*_LIB definitions: GCC rejects a header precompiled with a macro its user lacks.
function(kivora_add_pch_target kind)
  file(WRITE ${CMAKE_BINARY_DIR}/pch_${kind}.cpp "// precompiled header carrier\n")
  add_library(kivora_pch_${kind} STATIC ${CMAKE_BINARY_DIR}/pch_${kind}.cpp)
  set_target_properties(kivora_pch_${kind} PROPERTIES AUTOMOC OFF)
  foreach(dep ${ARGN})
    target_include_directories(kivora_pch_${kind} SYSTEM PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_definitions(kivora_pch_${kind} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  kivora_project_options(kivora_pch_${kind})
endfunction()

function(kivora_add_pch_targets)
  set(std_headers <algorithm> <functional> <memory> <optional> <string> <vector> <variant> <map>)
  kivora_add_pch_target(core Qt6::Core Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(kivora_pch_core PRIVATE ${std_headers}
    <QtCore/QtCore> <QtNetwork/QtNetwork> <nlohmann/json.hpp> <QCoro/QCoroTask>)
  kivora_add_pch_target(gui Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(kivora_pch_gui PRIVATE ${std_headers}
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>
    <nlohmann/json.hpp> <QCoro/QCoroTask>)
endfunction()

# kivora_use_pch(target core|gui)
function(kivora_use_pch target kind)
  target_precompile_headers(${target} REUSE_FROM kivora_pch_${kind})
endfunction()

# kivora_add_test(NAME sip_parser LABEL unit SOURCES a.cpp LIBS sip [PCH core|gui]
#                 [ENV K=V ...] [TIMEOUT s] [WRAPPER cmd ...])
# Names begin with their area; each test carries exactly one label.
function(kivora_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;PCH;TIMEOUT" "SOURCES;LIBS;ENV;WRAPPER" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|ui|integration|bench)$")
    message(FATAL_ERROR "test ${T_NAME}: label must be unit, ui, integration or bench")
  endif()
  if(NOT T_PCH)
    set(T_PCH gui)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  kivora_project_options(${T_NAME})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  kivora_use_pch(${T_NAME} ${T_PCH})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${T_NAME} COMMAND ${T_WRAPPER} $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KIVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KIVORA_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()
