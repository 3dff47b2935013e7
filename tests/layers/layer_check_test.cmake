# cmake -D SOURCE_ROOT=... -D CHECK=.../LayerCheck.cmake -D WORK=<scratch> -P layer_check_test.cmake
#
# Runs the layer check on small trees written here, each with the includes of
# one case, and on a copy of the real tree with one wrong include planted.
cmake_minimum_required(VERSION 3.25)

set(failures "")

# run_check(tree rc_var out_var): the check's exit status and its messages.
function(run_check tree rc_var out_var)
    execute_process(COMMAND ${CMAKE_COMMAND} -D ROOT=${tree} -P ${CHECK}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # CMake wraps long messages; compare on one line.
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
    set(${rc_var} ${rc} PARENT_SCOPE)
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# expect(name tree PASS|FAIL [text...]): the check passes, or fails naming
# each text.
function(expect name tree outcome)
    run_check(${tree} rc text)
    if(outcome STREQUAL "PASS" AND NOT rc EQUAL 0)
        set(failures "${failures}\n${name}: expected to pass, failed: ${text}" PARENT_SCOPE)
        return()
    endif()
    if(outcome STREQUAL "FAIL")
        if(rc EQUAL 0)
            set(failures "${failures}\n${name}: expected to fail, passed" PARENT_SCOPE)
            return()
        endif()
        foreach(want IN LISTS ARGN)
            string(FIND "${text}" "${want}" at)
            if(at EQUAL -1)
                set(failures "${failures}\n${name}: no \"${want}\" in: ${text}" PARENT_SCOPE)
                return()
            endif()
        endforeach()
    endif()
endfunction()

# A tree of one file per argument pair: path, then its text.
function(write_tree tree)
    file(REMOVE_RECURSE ${tree})
    set(args ${ARGN})
    list(LENGTH args n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET args ${i} path)
        list(GET args ${j} text)
        file(WRITE ${tree}/${path} "${text}\n")
    endforeach()
endfunction()

# Every allowed kind of include at once.
set(ok ${WORK}/allowed)
write_tree(${ok}
    app/common/text.h "#pragma once\n#include <string>"
    app/pdf/document.h "#include \"app/common/text.h\""
    app/pdfedit/overlay.cpp "#include \"app/pdf/document.h\"\n#include \"app/common/text.h\""
    app/analysis/classify.cpp "#include \"app/pdf/document.h\""
    app/profiles/store.cpp "#include \"app/common/text.h\""
    app/live/reader.cpp "#include \"app/pdf/document.h\""
    app/signatures/place.cpp "#include \"app/pdfedit/overlay.h\"\n#include \"app/pdf/document.h\""
    app/annexures/fill.cpp "#include \"app/signatures/place.h\"\n#include \"app/profiles/store.h\""
    app/assembly/bid.cpp "#include \"app/annexures/fill.h\"\n#include \"app/analysis/classify.h\""
    app/shell/startup.cpp "#include \"app/profiles/store.h\"\n#include \"app/live/reader.h\""
    app/cli/main.cpp "#include \"app/assembly/bid.h\"\n#include \"launcher/options.h\""
    app/common/gui/convert.cpp "#include <QString>\n#include \"app/common/text.h\""
    app/analysis/gui/panel.cpp "#include <QWidget>\n#include \"app/common/gui/convert.h\"\n#include \"app/profiles/store.h\""
    app/shell/gui/window.cpp "#include <QMainWindow>\n#include \"app/analysis/gui/panel.h\"\n#include \"app/shell/startup.h\""
    launcher/main.cpp "#include \"app/common/text.h\"\n#include \"launcher/options.h\""
    app/pdf/commented.cpp "// #include \"app/pdfedit/overlay.h\"\n#include <vector>")
expect(allowed ${ok} PASS)

# Each case: a file and its text, then what the failure must name.
set(cases
    "lower_uses_higher|app/pdf/document.cpp|#include \"app/pdfedit/overlay.h\"|pdf may not use pdfedit"
    "sibling|app/analysis/classify.cpp|#include \"app/profiles/store.h\"|analysis may not use profiles"
    "angle_brackets|app/pdf/render.cpp|#include <app/pdfedit/overlay.h>|pdf may not use pdfedit"
    "spaced_directive|app/common/text.cpp|  #  include \"app/pdf/document.h\"|common may not use pdf"
    "core_uses_gui|app/profiles/store.cpp|#include \"app/profiles/gui/form.h\"|profiles may not use profiles/gui"
    "gui_uses_other_gui|app/analysis/gui/panel.cpp|#include \"app/profiles/gui/form.h\"|analysis/gui may not use profiles/gui"
    "common_gui_uses_core|app/common/gui/convert.cpp|#include \"app/analysis/classify.h\"|common/gui may not use analysis"
    "gui_uses_cli|app/shell/gui/window.cpp|#include \"app/cli/command.h\"|shell/gui may not use cli"
    "signatures_uses_profiles|app/signatures/place.cpp|#include \"app/profiles/store.h\"|signatures may not use profiles"
    "signatures_uses_analysis|app/signatures/place.cpp|#include \"app/analysis/classify.h\"|signatures may not use analysis"
    "shell_uses_assembly|app/shell/startup.cpp|#include \"app/assembly/bid.h\"|shell may not use assembly"
    "launcher_uses_pdf|launcher/main.cpp|#include \"app/pdf/document.h\"|launcher may not use pdf"
    "core_uses_tests|app/live/reader.cpp|#include \"tests/live/portal.h\"|live may not use tests"
    "qt_in_core|app/common/text.h|#include <QString>|Qt belongs to the GUI folders, not to common"
    "qt_module_path|launcher/main.cpp|#include <QtCore/QFile>|Qt belongs to the GUI folders, not to launcher"
    "unit_without_rule|app/extras/thing.cpp|#include <vector>|app/extras has no place in the layers")
foreach(c IN LISTS cases)
    string(REPLACE "|" ";" parts "${c}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    list(GET parts 2 line)
    list(GET parts 3 want)
    set(tree ${WORK}/${name})
    file(REMOVE_RECURSE ${tree})
    file(COPY ${ok}/ DESTINATION ${tree})
    file(APPEND ${tree}/${path} "${line}\n")
    expect(${name} ${tree} FAIL "${path}" "${want}")
endforeach()

# The real tree passes as it is and fails with one wrong include planted.
set(real ${WORK}/real)
file(REMOVE_RECURSE ${real})
file(COPY ${SOURCE_ROOT}/app ${SOURCE_ROOT}/launcher DESTINATION ${real})
expect(real_tree ${real} PASS)
file(GLOB pdf_sources RELATIVE ${real} ${real}/app/pdf/*.cpp)
list(GET pdf_sources 0 planted)
file(APPEND ${real}/${planted} "#include \"app/pdfedit/overlay.h\"\n")
expect(real_tree_planted ${real} FAIL "${planted}" "pdf may not use pdfedit")

# A README that allows more than the check does.
set(readme_tree ${WORK}/readme)
file(REMOVE_RECURSE ${readme_tree})
file(COPY ${ok}/ DESTINATION ${readme_tree})
file(WRITE ${readme_tree}/app/signatures/README.md
     "# app/signatures\n\nMay use: `common`, `pdf`, `pdfedit`, `profiles`. Not `annexures`.\n")
expect(readme_disagrees ${readme_tree} FAIL "app/signatures/README.md"
       "says signatures may use common, pdf, pdfedit, profiles; the check allows common, pdf, pdfedit")
file(WRITE ${readme_tree}/app/signatures/README.md
     "# app/signatures\n\nMay use `app/pdfedit/`, `app/pdf/` and\n`app/common/`. No Qt.\n")
expect(readme_agrees ${readme_tree} PASS)

file(REMOVE_RECURSE ${WORK})
if(failures)
    message(FATAL_ERROR "layer check self-test:${failures}")
endif()
