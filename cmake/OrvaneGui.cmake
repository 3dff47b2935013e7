# Qt views of each subsystem (app/*/gui) and the application program.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network Test)

# The shell's window code on its own, so its tests need only the units it uses.
file(GLOB OVN_SHELL_GUI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/shell/gui/*.cpp)
list(FILTER OVN_SHELL_GUI_SOURCES EXCLUDE REGEX "/app/shell/gui/main\\.cpp$")
add_library(ovn_shellgui OBJECT ${OVN_SHELL_GUI_SOURCES})
set_target_properties(ovn_shellgui PROPERTIES AUTOMOC ON)
target_link_libraries(ovn_shellgui PUBLIC ovn_shellcore ovn_profiles Qt6::Widgets Qt6::Network)

file(GLOB OVN_GUI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*/gui/*.cpp)
list(FILTER OVN_GUI_SOURCES EXCLUDE REGEX "/app/shell/gui/")
add_library(orvane_gui STATIC $<TARGET_OBJECTS:ovn_shellgui> ${OVN_GUI_SOURCES}
                              ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
set_target_properties(orvane_gui PROPERTIES AUTOMOC ON)
target_link_libraries(orvane_gui PUBLIC orvane_core Qt6::Widgets Qt6::Network)

add_executable(orvane-app ${CMAKE_SOURCE_DIR}/app/shell/gui/main.cpp)
target_link_libraries(orvane-app PRIVATE orvane_gui)

# Draws the logo and the globe icons committed in assets/ (see assets/README.md).
add_executable(ovn-draw-assets ${CMAKE_SOURCE_DIR}/tools/assets/draw_assets.cpp)
target_link_libraries(ovn-draw-assets PRIVATE orvane_config Qt6::Gui)
