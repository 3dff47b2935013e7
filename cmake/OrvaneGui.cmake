# Qt views of each unit (app/<unit>/gui) and the application program.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network Test)

# ovn_gui_unit(NAME DIR dir [EXCLUDE regex] LIBS ...)
# The object library ovn_NAME from the C++ files in DIR, with Qt's moc, so a
# GUI test links only the folders it uses.
set_property(GLOBAL PROPERTY OVN_GUI_UNITS "")

function(ovn_gui_unit name)
    cmake_parse_arguments(U "" "DIR;EXCLUDE" "LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${U_DIR}/*.cpp)
    if(U_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${U_EXCLUDE}")
    endif()
    add_library(ovn_${name} OBJECT ${srcs})
    set_target_properties(ovn_${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(ovn_${name} PUBLIC orvane_config Qt6::Widgets ${U_LIBS})
    set_property(GLOBAL APPEND PROPERTY OVN_GUI_UNITS ovn_${name})
endfunction()

# Shared Qt helpers, then one unit per GUI folder over its core unit. A folder
# without a line here is taken with its core unit alone.
ovn_gui_unit(commongui   DIR app/common/gui   LIBS ovn_common)
ovn_gui_unit(analysisgui DIR app/analysis/gui LIBS ovn_analysis ovn_commongui)
ovn_gui_unit(profilesgui DIR app/profiles/gui LIBS ovn_profiles ovn_commongui)
ovn_gui_unit(assemblygui DIR app/assembly/gui LIBS ovn_assembly ovn_commongui)
ovn_gui_unit(livegui     DIR app/live/gui     LIBS ovn_live ovn_shellcore ovn_commongui)

file(GLOB OVN_GUI_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*/gui)
foreach(dir IN LISTS OVN_GUI_DIRS)
    get_filename_component(parent ${dir} DIRECTORY)
    get_filename_component(unit ${parent} NAME)
    if(unit STREQUAL "shell" OR TARGET ovn_${unit}gui)
        continue()
    endif()
    ovn_gui_unit(${unit}gui DIR app/${unit}/gui LIBS ovn_${unit} ovn_commongui)
endforeach()

# The main window composes every other GUI folder.
get_property(OVN_PANEL_UNITS GLOBAL PROPERTY OVN_GUI_UNITS)
ovn_gui_unit(shellgui DIR app/shell/gui EXCLUDE "/app/shell/gui/main\\.cpp$"
             LIBS ovn_shellcore ovn_profiles ${OVN_PANEL_UNITS} Qt6::Network)

get_property(OVN_ALL_GUI_UNITS GLOBAL PROPERTY OVN_GUI_UNITS)
set(OVN_GUI_OBJECTS "")
foreach(u IN LISTS OVN_ALL_GUI_UNITS)
    list(APPEND OVN_GUI_OBJECTS $<TARGET_OBJECTS:${u}>)
endforeach()
add_library(orvane_gui STATIC ${OVN_GUI_OBJECTS} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(orvane_gui PUBLIC orvane_core ${OVN_ALL_GUI_UNITS} Qt6::Widgets Qt6::Network)

add_executable(orvane-app ${CMAKE_SOURCE_DIR}/app/shell/gui/main.cpp)
target_link_libraries(orvane-app PRIVATE orvane_gui)
ovn_assets_beside(orvane-app)

# Draws the logo and the globe icons committed in assets/ (see assets/README.md).
add_executable(ovn-draw-assets ${CMAKE_SOURCE_DIR}/tools/assets/draw_assets.cpp)
target_link_libraries(ovn-draw-assets PRIVATE orvane_config Qt6::Gui)
