# The layer order of the source tree, enforced by the compiler.
#
# Every folder of a layer builds as one object library. Its include path is a
# folder of the build tree that holds links to the folders it may use (its own
# and the layers before it) and nothing else, so `#include "requests/..."` in
# a lower layer finds no such file and does not compile.

set(OX_LAYER_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/layers)

# Fails the configure step when `parent` holds a folder that is in no layer
# (its code would build into nothing). `parent` is a layer folder or a folder
# that holds layers; folders named in ARGN are not code.
function(ox_check_layer_folders parent layers)
  set(ignored ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${parent}/*)
  foreach(entry ${entries})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry})
      continue()
    endif()
    get_filename_component(name ${entry} NAME)
    if(name IN_LIST ignored OR entry IN_LIST layers OR parent IN_LIST layers)
      continue()
    endif()
    message(FATAL_ERROR "${entry} is in no layer: add it to OX_PLATFORM_LAYERS or "
                        "OX_SYSTEM_LAYERS in CMakeLists.txt")
  endforeach()
endfunction()

# The layers nested inside `folder` (message/messages inside message), taken
# from OX_PLATFORM_LAYERS and OX_SYSTEM_LAYERS.
function(ox_nested_layers out folder)
  set(nested)
  foreach(layer ${OX_PLATFORM_LAYERS} ${OX_SYSTEM_LAYERS})
    string(FIND "${layer}" "${folder}/" at)
    if(at EQUAL 0)
      list(APPEND nested ${layer})
    endif()
  endforeach()
  set(${out} ${nested} PARENT_SCOPE)
endfunction()

# The object-library name of a folder: platform/sys -> ox_layer_platform_sys.
function(ox_layer_target out folder)
  string(REPLACE "/" "_" name ${folder})
  set(${out} ox_layer_${name} PARENT_SCOPE)
endfunction()

# Makes the include folder of a layer: links to every folder in `visible`.
# A folder that holds layers of its own is linked file by file, without those
# layers, so that each of them is seen only once it is in `visible` too.
function(ox_make_layer_includes out folder visible)
  ox_layer_target(target ${folder})
  set(root ${OX_LAYER_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${root})
  foreach(dir ${visible})
    ox_nested_layers(nested ${dir})
    if(NOT nested)
      get_filename_component(parent ${root}/${dir} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
      continue()
    endif()
    file(MAKE_DIRECTORY ${root}/${dir})
    # A header added to the folder makes the build configure again.
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${dir}
         ${PROJECT_SOURCE_DIR}/${dir}/*)
    foreach(entry ${entries})
      if(NOT ${dir}/${entry} IN_LIST nested)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir}/${entry} ${root}/${dir}/${entry} SYMBOLIC)
      endif()
    endforeach()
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
    # The code of a layer nested inside this folder builds in that layer.
    ox_nested_layers(nested ${folder})
    foreach(inner ${nested})
      foreach(source ${sources})
        string(FIND "${source}" "${PROJECT_SOURCE_DIR}/${inner}/" at)
        if(at EQUAL 0)
          list(REMOVE_ITEM sources ${source})
        endif()
      endforeach()
    endforeach()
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
