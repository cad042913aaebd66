# Helpers shared by the subsystem folders.

# tsl_library(<name> [DEPENDS <lib>...] [SYSTEM <target>...]) makes the static
# library tsl_<name> from every .cpp file in the calling folder. Folders that
# hold only headers so far become interface libraries.
function(tsl_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(deps)
  foreach(d ${ARG_DEPENDS})
    list(APPEND deps tsl_${d})
  endforeach()
  if(sources)
    add_library(tsl_${name} STATIC ${sources})
    target_include_directories(tsl_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(tsl_${name} PUBLIC ${deps} ${ARG_SYSTEM})
  else()
    add_library(tsl_${name} INTERFACE)
    target_include_directories(tsl_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(tsl_${name} INTERFACE ${deps} ${ARG_SYSTEM})
  endif()
endfunction()
