# Checks the include rules between folders, run as a test:
#   cmake -DSOURCE_DIR=<tree> -P check_includes.cmake
# The front ends (console/, windowed/) never include each other, and the core
# (foundation/, config/, text/, editor/) includes no front end. Every
# offending line is listed and the check fails.
set(rules
  "console:windowed"
  "windowed:console"
  "foundation:console|windowed|setup"
  "config:console|windowed|setup"
  "text:console|windowed|setup"
  "editor:console|windowed|setup")
set(failures 0)
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})/")
    foreach(line ${lines})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${f})
      message("${name}: ${line}")
      math(EXPR failures "${failures} + 1")
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) cross the folder rules")
endif()
