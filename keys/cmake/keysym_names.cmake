# Writes the table of X key symbol names from the X keysym headers:
#   cmake -DKEYSYMDEF=... -DXF86KEYSYM=... -DOUT=... -P keysym_names.cmake
# One row per name: { "name", value, code point or 0 }. The code point is the
# character a symbol stands for exactly (a "U+" comment); approximations
# ("(U+...)") and names marked deprecated get none, so that a character
# finds its proper symbol.
set(rows "")
foreach(pair "XK_;${KEYSYMDEF}" "XF86XK_;${XF86KEYSYM}")
    list(GET pair 0 prefix)
    list(GET pair 1 file)
    file(STRINGS "${file}" lines REGEX "^#define ${prefix}[A-Za-z0-9_]+[ \t]+0x[0-9A-Fa-f]+")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^#define ${prefix}([A-Za-z0-9_]+)[ \t]+(0x[0-9A-Fa-f]+)(.*)$")
            continue()
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        set(rest "${CMAKE_MATCH_3}")
        if(prefix STREQUAL "XF86XK_")
            set(name "XF86${name}")
        endif()
        set(cp "0")
        if(NOT rest MATCHES "deprecated" AND rest MATCHES "^[ \t]*/\\* U\\+([0-9A-Fa-f]+) ")
            set(cp "0x${CMAKE_MATCH_1}")
        endif()
        string(APPEND rows "    {\"${name}\", ${value}, ${cp}},\n")
    endforeach()
endforeach()
set(text "// Generated from the X keysym headers; do not edit.\n${rows}")
file(WRITE "${OUT}" "${text}")
