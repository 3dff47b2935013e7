# cmake -D ROOT=<source tree> -P LayerCheck.cmake
#
# The include check of the layers (see app/README.md): fails, naming each
# offending line, when a file in app/ or launcher/ includes a project header
# from a unit it may not use, or a Qt header outside a GUI folder.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "layer check: ROOT must name the source tree")
endif()

# Core units in layer order. A unit may use the units listed for it and itself.
set(CORE_UNITS common pdf pdfedit analysis profiles live signatures annexures assembly shell)
set(USES_common "")
set(USES_pdf common)
set(USES_pdfedit common pdf)
set(USES_analysis common pdf)
set(USES_profiles common pdf)
set(USES_live common pdf)
set(USES_signatures common pdf pdfedit)
set(USES_annexures common pdf pdfedit analysis profiles live signatures)
set(USES_assembly ${USES_annexures} annexures)
set(USES_shell common pdf profiles live)
# Programs and the launcher.
set(USES_cli ${CORE_UNITS} launcher)
set(USES_launcher common)

# GUI folders (app/<unit>/gui). common/gui is the bottom of the GUI and uses
# only common; every other GUI folder may use any core unit and common/gui;
# shell/gui, the main window, composes the other GUI folders.
set(USES_common/gui common)
set(GUI_BASE ${CORE_UNITS} common/gui)

# The unit a path (relative to ROOT) belongs to, or "" for one outside the
# checked tree (tests, tools, bench, Qt, the standard library).
function(unit_of path out)
    if(path MATCHES "^app/([^/]+)/gui/")
        set(${out} "${CMAKE_MATCH_1}/gui" PARENT_SCOPE)
    elseif(path MATCHES "^app/([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(path MATCHES "^launcher/")
        set(${out} launcher PARENT_SCOPE)
    elseif(path MATCHES "^(tests|tools|bench|cmake|assets)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# The units `unit` may use, or NOTFOUND when it has no rule.
function(uses_of unit out)
    if(DEFINED USES_${unit})
        set(${out} ${USES_${unit}} PARENT_SCOPE)
    elseif(unit STREQUAL "shell/gui")
        set(${out} ${GUI_BASE} ${ALL_GUI} PARENT_SCOPE)
    elseif(unit MATCHES "^([^/]+)/gui$" AND CMAKE_MATCH_1 IN_LIST CORE_UNITS)
        set(${out} ${GUI_BASE} PARENT_SCOPE)
    else()
        set(${out} NOTFOUND PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" LIST_DIRECTORIES false
     "${ROOT}/app/*.h" "${ROOT}/app/*.cpp" "${ROOT}/app/*.h.in"
     "${ROOT}/launcher/*.h" "${ROOT}/launcher/*.cpp")
list(SORT files)

set(ALL_GUI "")
foreach(f IN LISTS files)
    unit_of("${f}" u)
    if(u MATCHES "/gui$")
        list(APPEND ALL_GUI "${u}")
    endif()
endforeach()
list(REMOVE_DUPLICATES ALL_GUI)

set(faults "")
foreach(f IN LISTS files)
    unit_of("${f}" unit)
    uses_of("${unit}" allowed)
    if(allowed STREQUAL "NOTFOUND")
        list(APPEND faults "${f}: app/${unit} has no place in the layers; give it one in cmake/LayerCheck.cmake and its README")
        continue()
    endif()
    file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
            set(header "${CMAKE_MATCH_1}")
        else()
            continue()
        endif()
        if(header MATCHES "^Q[A-Za-z]*(/|$)" AND NOT unit MATCHES "/gui$")
            list(APPEND faults "${f}: ${line}: Qt belongs to the GUI folders, not to ${unit}")
            continue()
        endif()
        unit_of("${header}" used)
        if(used STREQUAL "" OR used STREQUAL unit)
            continue()
        endif()
        if(NOT used IN_LIST allowed)
            list(APPEND faults "${f}: ${line}: ${unit} may not use ${used}")
        endif()
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults n)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "layer check: ${n} include(s) across the layers\n${text}")
endif()
