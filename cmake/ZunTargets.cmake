# Warnings for the project's own targets (never for JUCE's module sources).
function(zun_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter)
endfunction()

# Every library's headers are included as "<folder>/<Header>.h". Each library
# gets an include root of its own, holding nothing but a link to its own folder,
# so a library (or test) sees another folder's headers only through a declared
# target_link_libraries edge: an undeclared include fails to compile.
function(zun_include_root name out_var)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    endif()
    set(${out_var} ${root} PARENT_SCOPE)
endfunction()

# zun_library(name SOURCES ... LIBS ...): a static library of this project,
# made of the folder it is declared in. LIBS are the folders (and packages) its
# headers or sources include; they are public, since headers pass types on.
function(zun_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    zun_include_root(${name} root)
    if(NOT ARG_SOURCES)
        # A library whose sources have not landed yet is a header-only stand-in.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${root})
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    zun_warnings(${name})
endfunction()
