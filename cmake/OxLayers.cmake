# The layer order of the source tree, enforced by the compiler.
#
# Every folder of a layer builds as one object library. Its include path is a
# folder of the build tree that holds links to the folders it may use (its own
# and the layers before it) and nothing else, so `#include "requests/..."` in
# a lower layer finds no such file and does not compile.

set(OX_LAYER_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/layers)

# Fails the configure step when platform/ holds a folder that is in no layer.
function(ox_check_platform_folders layers)
  set(ignored ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/platform/*)
  foreach(entry ${entries})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry})
      continue()
    endif()
    get_filename_component(name ${entry} NAME)
    if(name IN_LIST ignored)
      continue()
    endif()
    if(NOT entry IN_LIST layers)
      message(FATAL_ERROR "${entry} is in no layer: add it to OX_PLATFORM_LAYERS in CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# The object-library name of a folder: platform/sys -> ox_layer_platform_sys.
function(ox_layer_target out folder)
  string(REPLACE "/" "_" name ${folder})
  set(${out} ox_layer_${name} PARENT_SCOPE)
endfunction()

# Makes the include folder of a layer: links to every folder in `visible`.
function(ox_make_layer_includes out folder visible)
  ox_layer_target(target ${folder})
  set(root ${OX_LAYER_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${root})
  foreach(dir ${visible})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Adds one object library per folder of `layers`, each seeing `below` and the
# layers before it. The object files of all of them are returned in `out`.
function(ox_add_layers out below layers dependencies)
  set(visible ${below})
  set(objects)
  foreach(folder ${layers})
    list(APPEND visible ${folder})
    ox_layer_target(target ${folder})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    if(NOT sources)
      # A folder that holds no code yet still takes its place in the order.
      set(placeholder ${PROJECT_BINARY_DIR}/${target}_empty.cpp)
      file(WRITE ${placeholder} "")
      set(sources ${placeholder})
    endif()
    ox_make_layer_includes(includes ${folder} "${visible}")
    add_library(${target} OBJECT ${sources})
    target_include_directories(${target} PRIVATE ${includes})
    target_link_libraries(${target} PRIVATE ${dependencies})
    list(APPEND objects $<TARGET_OBJECTS:${target}>)
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
