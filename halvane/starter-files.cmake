# Embeds the starter sets and the reference texts of halvane/starter-files/
# into the window manager's library as a generated source file.
#
# Included from halvane/CMakeLists.txt, it adds the generating command; run
# with `cmake -P` (from that command) it writes the source file. The file
# lists below are the one place that fixes each edition's set and its order.

set(HALVANE_STARTER_GENERAL
  config.toml keys.toml menu.toml startup slitlist
  themes/bora-black.toml themes/conky-colors.toml themes/zenburn.toml
  themes/autumn.toml themes/winter.toml themes/spring.toml themes/summer.toml
  themes/halloween.toml themes/festive.toml themes/high-contrast.toml
  themes/high-contrast-dark.toml)
set(HALVANE_STARTER_TELEVISION
  config.toml keys.toml menu.toml startup slitlist
  themes/media-center.toml themes/bora-black.toml themes/zenburn.toml)

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: SRC (the starter-files directory) and OUT are given with -D.
  set(counter 0)
  set(data "")

  # Appends a byte array holding `file` to `data` and sets `var` to its name.
  macro(embed_file file var)
    file(READ "${file}" hex HEX)
    # Lines of 16 bytes, each byte a character literal.
    string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
      "\\1 " hex "${hex}")
    string(REGEX REPLACE "([^ ]+ [^ ]+ [^ ]+ [^ ]+ )" "\\1\n" hex "${hex}")
    string(REPLACE " " "" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    set(${var} "d${counter}")
    # A trailing NUL keeps empty files legal; it is not part of the text.
    string(APPEND data "constexpr char d${counter}[] = {\n${bytes}0};\n")
    math(EXPR counter "${counter} + 1")
  endmacro()

  macro(embed_set list out_entries)
    set(${out_entries} "")
    foreach(rel ${list})
      embed_file("${SRC}/${SET_DIR}/${rel}" name)
      string(APPEND ${out_entries}
        "    {\"${rel}\", std::string_view(${name}, sizeof ${name} - 1)},\n")
    endforeach()
  endmacro()

  set(SET_DIR general)
  embed_set("${HALVANE_STARTER_GENERAL}" general_entries)
  set(SET_DIR television)
  embed_set("${HALVANE_STARTER_TELEVISION}" television_entries)
  embed_file("${SRC}/config.example.toml" example)
  embed_file("${SRC}/README" readme)

  list(LENGTH HALVANE_STARTER_GENERAL n_general)
  list(LENGTH HALVANE_STARTER_TELEVISION n_television)
  file(WRITE "${OUT}.tmp" "// Generated from halvane/starter-files/ by starter-files.cmake; do not edit.
#include \"config/starter_files.h\"

namespace halvane::config {
namespace {
${data}}  // namespace

const StarterFile GENERAL_STARTER_FILES[${n_general}] = {
${general_entries}};
const StarterFile TELEVISION_STARTER_FILES[${n_television}] = {
${television_entries}};
const std::string_view REFERENCE_CONFIG(${example}, sizeof ${example} - 1);
const std::string_view REFERENCE_README(${readme}, sizeof ${readme} - 1);

}  // namespace halvane::config
")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(_starter_src ${CMAKE_CURRENT_SOURCE_DIR}/starter-files)
set(_starter_out ${CMAKE_CURRENT_BINARY_DIR}/starter_files_data.cpp)
set(_starter_inputs
  ${_starter_src}/config.example.toml ${_starter_src}/README
  ${CMAKE_CURRENT_LIST_FILE})
foreach(rel ${HALVANE_STARTER_GENERAL})
  list(APPEND _starter_inputs ${_starter_src}/general/${rel})
endforeach()
foreach(rel ${HALVANE_STARTER_TELEVISION})
  list(APPEND _starter_inputs ${_starter_src}/television/${rel})
endforeach()
add_custom_command(
  OUTPUT ${_starter_out}
  COMMAND ${CMAKE_COMMAND} -DSRC=${_starter_src} -DOUT=${_starter_out}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${_starter_inputs}
  COMMENT "Embedding the starter files"
  VERBATIM)
target_sources(halvane_objs PRIVATE ${_starter_out})
