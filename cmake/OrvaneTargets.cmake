# GCC 12 warns -Wrestrict inside libstdc++ on `"text" + std::string(...)`
# when it inlines it (GCC bug 105329; optimised builds only). The files where
# that false positive occurs are compiled without the warning; a file joins
# this list only for that reason.
set(OVN_RESTRICT_FALSE_POSITIVES
    app/annexures/declaration_reflow.cpp
    app/assembly/bid_check.cpp
    app/pdfedit/overlay.cpp
    app/pdfedit/text_font.cpp
    app/profiles/formatting.cpp
    app/profiles/profile_store.cpp
    app/signatures/normalize.cpp
    tests/annexures/annexure_i_test.cpp
    tests/assembly/cli_generate_test.cpp
    tests/fixtures/engine_pages.cpp
    tests/fixtures/form_markup.cpp
    tests/fixtures/pdf_writer.cpp
    tests/pdfedit/fill_render_test.cpp
    tests/pdfedit/geometry_numbers_test.cpp)

# Compiles those of `target`'s sources without -Wrestrict under GCC 12; call
# it in the folder that makes the target.
function(ovn_quiet_restrict_false_positives target)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_CXX_COMPILER_VERSION MATCHES "^12\\.")
        return()
    endif()
    get_target_property(srcs ${target} SOURCES)
    foreach(src IN LISTS srcs)
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
        if(rel IN_LIST OVN_RESTRICT_FALSE_POSITIVES)
            set_source_files_properties(${abs} PROPERTIES COMPILE_OPTIONS -Wno-restrict)
        endif()
    endforeach()
endfunction()

# ovn_core_unit(NAME DIR dir [PATTERN glob] [EXCLUDE regex] LIBS ...)
# Makes the object library ovn_NAME from the C++ files directly in DIR (GUI
# files live in DIR/gui and are not taken). A unit without sources yet becomes
# an interface library so the tree configures while it grows.
set_property(GLOBAL PROPERTY OVN_CORE_UNITS "")

function(ovn_core_unit name)
    cmake_parse_arguments(U "" "DIR;PATTERN;EXCLUDE" "LIBS" ${ARGN})
    if(NOT U_PATTERN)
        set(U_PATTERN "*.cpp")
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${U_DIR}/${U_PATTERN})
    if(U_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "/${U_DIR}/[^/]*${U_EXCLUDE}[^/]*$")
    endif()
    if(srcs)
        add_library(ovn_${name} OBJECT ${srcs})
        target_link_libraries(ovn_${name} PUBLIC orvane_config ${U_LIBS})
        ovn_quiet_restrict_false_positives(ovn_${name})
        set_property(GLOBAL APPEND PROPERTY OVN_CORE_UNITS ovn_${name})
    else()
        add_library(ovn_${name} INTERFACE)
        target_link_libraries(ovn_${name} INTERFACE orvane_config ${U_LIBS})
    endif()
endfunction()

# The static core library: every unit's objects, with their usage requirements.
function(ovn_core_library name)
    get_property(units GLOBAL PROPERTY OVN_CORE_UNITS)
    set(objs "")
    foreach(u IN LISTS units)
        list(APPEND objs $<TARGET_OBJECTS:${u}>)
    endforeach()
    add_library(${name} STATIC ${objs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(${name} PUBLIC orvane_config ${units})
endfunction()

# Object files of the listed units and of every unit they depend on, for a
# program that links only part of the core (a subsystem's test).
function(ovn_link_units target)
    foreach(u IN LISTS ARGN)
        _ovn_collect_units(${u} all)
    endforeach()
    list(REMOVE_DUPLICATES all)
    foreach(u IN LISTS all)
        get_target_property(kind ${u} TYPE)
        if(kind STREQUAL "OBJECT_LIBRARY")
            target_sources(${target} PRIVATE $<TARGET_OBJECTS:${u}>)
        endif()
        target_link_libraries(${target} PRIVATE ${u})
    endforeach()
endfunction()

macro(_ovn_collect_units u out)
    list(APPEND ${out} ${u})
    get_target_property(_kind ${u} TYPE)
    if(_kind STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_deps ${u} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(_deps ${u} LINK_LIBRARIES)
    endif()
    foreach(_d IN LISTS _deps)
        if(_d MATCHES "^ovn_" AND TARGET ${_d})
            _ovn_collect_units(${_d} ${out})
        endif()
    endforeach()
endmacro()

# ovn_add_test(NAME SOURCES ... UNITS ... [LIBS ...])
# A GoogleTest program registered with CTest, linking only the units it needs.
function(ovn_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;UNITS;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    ovn_quiet_restrict_false_positives(${name})
    ovn_link_units(${name} ${T_UNITS})
    target_link_libraries(${name} PRIVATE orvane_config GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
    target_compile_definitions(${name} PRIVATE
        OVN_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
        OVN_CORPUS_DIR="${OVN_CORPUS_DIR}")
    # A parameterised case is named by its name generator (or its index), never by
    # its value printed as bytes.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS ${name})
endfunction()

# A program finds its assets as a package lays them out, in "assets" beside
# it (app/common/app_folders.h); in a build tree that is a link to the source
# folder, so a program run from the build needs no OVN_ASSET_DIR.
function(ovn_assets_beside target)
    get_target_property(dir ${target} BINARY_DIR)
    if(NOT EXISTS ${dir}/assets)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets ${dir}/assets SYMBOLIC)
    endif()
endfunction()
