# Qt views of each subsystem (app/*/gui) and the application program.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network)

file(GLOB OVN_GUI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*/gui/*.cpp)
list(FILTER OVN_GUI_SOURCES EXCLUDE REGEX "/app/shell/gui/main\\.cpp$")
if(OVN_GUI_SOURCES)
    add_library(orvane_gui STATIC ${OVN_GUI_SOURCES})
    set_target_properties(orvane_gui PROPERTIES AUTOMOC ON)
    target_link_libraries(orvane_gui PUBLIC orvane_core Qt6::Widgets Qt6::Network)
    if(EXISTS ${CMAKE_SOURCE_DIR}/app/shell/gui/main.cpp)
        add_executable(orvane-app ${CMAKE_SOURCE_DIR}/app/shell/gui/main.cpp)
        target_link_libraries(orvane-app PRIVATE orvane_gui)
    endif()
endif()
