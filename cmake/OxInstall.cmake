# What `cmake --install` lays under the prefix: the two libraries, the public
# headers, a CMake package and a pkg-config file, and in the libraries' own
# private folder (<libdir>/oxinstallclient) the operating-system information
# plug-in and the description script, which only the library opens or runs.
# debian/ builds the Debian packages from the same tree.

include(CMakePackageConfigHelpers)

# The libraries find each other, and the plug-in, in their own folder.
set_target_properties(OxPlatform OxInstallClient PROPERTIES
  INSTALL_RPATH "$ORIGIN" VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS OxPlatform OxInstallClient EXPORT OxInstallClientTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${OX_INSTALL_INCLUDE_DIR})
# The folder's name is fixed: the platform library finds it beside itself
# (platform/sys/OxPluginPath.h).
set(OX_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/oxinstallclient)
if(TARGET OxOsInfoPlugin)
  set_target_properties(OxOsInfoPlugin PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS OxOsInfoPlugin LIBRARY DESTINATION ${OX_PRIVATE_DIR})
endif()
install(PROGRAMS ${PROJECT_SOURCE_DIR}/platform/scripts/detect DESTINATION ${OX_PRIVATE_DIR})

# Public headers: every header that declares an export (OX_API or a plain
# "C" name), and every header of the tree that those include.
function(ox_public_headers out)
  set(folders ${OX_PLATFORM_LAYERS} ${OX_SYSTEM_LAYERS})
  set(pending)
  foreach(folder ${folders})
    file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(header ${headers})
      file(STRINGS ${PROJECT_SOURCE_DIR}/${header} exports REGEX "OX_API|extern \"C\"")
      if(exports)
        list(APPEND pending ${header})
      endif()
    endforeach()
  endforeach()
  set(public)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST public OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      continue()
    endif()
    list(APPEND public ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  list(SORT public)
  set(${out} ${public} PARENT_SCOPE)
endfunction()

ox_public_headers(OX_PUBLIC_HEADERS)
foreach(header ${OX_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${OX_INSTALL_INCLUDE_DIR}/${folder})
endforeach()

set(OX_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OxInstallClient)
install(EXPORT OxInstallClientTargets NAMESPACE OxInstallClient::
  DESTINATION ${OX_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OxInstallClientConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OxInstallClientConfig.cmake INSTALL_DESTINATION ${OX_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OxInstallClientConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OxInstallClientConfig.cmake
              ${PROJECT_BINARY_DIR}/OxInstallClientConfigVersion.cmake
  DESTINATION ${OX_CMAKE_PACKAGE_DIR})

# The way from the .pc file's folder up to the prefix, so that the file holds
# no absolute path and a tree installed anywhere describes itself.
file(RELATIVE_PATH OX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" OX_PC_TO_PREFIX "${OX_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/oxinstallclient.pc.in
  ${PROJECT_BINARY_DIR}/oxinstallclient.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/oxinstallclient.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
