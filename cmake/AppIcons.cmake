# The launcher's icons, made at build time from the logo (ui/src/assets/logo.svg), never committed
# as pictures:
#   quill_logo_pngs(OUT_LIST FOLDER SIZE...)  square PNGs FOLDER/<SIZE>.png
#   quill_logo_ico(ICO_PATH)                  a Windows icon with the usual sizes
# Tools (Debian packages, installed by scripts/install-*-deps.sh): rsvg-convert (librsvg2-bin)
# renders the SVG, and icotool (icoutils) packs the Windows icon: small sizes as bitmaps, which
# every Windows version and Wine read, 256 as PNG, as Windows Vista and later expect. ImageMagick
# here has no SVG reader, and Pillow cannot render SVG.

set(QUILL_LOGO_SVG "${CMAKE_SOURCE_DIR}/ui/src/assets/logo.svg")
set(QUILL_ICON_DIR "${CMAKE_BINARY_DIR}/icons")

# The logo is wider than high; an icon is square. The square copy centres it in a square viewBox.
function(quill_square_logo out_var)
  file(READ "${QUILL_LOGO_SVG}" svg)
  if(NOT svg MATCHES "viewBox=\"([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+)\"")
    message(FATAL_ERROR "${QUILL_LOGO_SVG}: expected a viewBox of four whole numbers")
  endif()
  set(x "${CMAKE_MATCH_1}")
  set(y "${CMAKE_MATCH_2}")
  set(w "${CMAKE_MATCH_3}")
  set(h "${CMAKE_MATCH_4}")
  set(side "${w}")
  if(h GREATER w)
    set(side "${h}")
  endif()
  math(EXPR left "${x} - (${side} - ${w}) / 2")
  math(EXPR top "${y} - (${side} - ${h}) / 2")
  string(REGEX REPLACE "viewBox=\"[^\"]*\"" "viewBox=\"${left} ${top} ${side} ${side}\"" svg "${svg}")
  string(REGEX REPLACE "(<svg[^>]*) width=\"[^\"]*\"" "\\1 width=\"${side}\"" svg "${svg}")
  string(REGEX REPLACE "(<svg[^>]*) height=\"[^\"]*\"" "\\1 height=\"${side}\"" svg "${svg}")
  set(square "${QUILL_ICON_DIR}/logo-square.svg")
  file(CONFIGURE OUTPUT "${square}" CONTENT "${svg}" @ONLY)
  # Made again when the logo changes.
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILL_LOGO_SVG}")
  set(${out_var} "${square}" PARENT_SCOPE)
endfunction()

function(quill_logo_pngs out_var folder)
  find_program(QUILL_RSVG_CONVERT rsvg-convert REQUIRED)
  quill_square_logo(square)
  set(pngs "")
  foreach(size IN LISTS ARGN)
    set(png "${folder}/${size}.png")
    add_custom_command(
      OUTPUT "${png}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
      COMMAND "${QUILL_RSVG_CONVERT}" --width=${size} --height=${size} --format=png --output=${png} "${square}"
      DEPENDS "${square}"
      COMMENT "Rendering the logo at ${size} px"
      VERBATIM)
    list(APPEND pngs "${png}")
  endforeach()
  set(${out_var} "${pngs}" PARENT_SCOPE)
endfunction()

function(quill_logo_ico ico)
  find_program(QUILL_ICOTOOL icotool REQUIRED)
  quill_logo_pngs(small "${QUILL_ICON_DIR}/png" 16 20 24 32 40 48 64)
  quill_logo_pngs(large "${QUILL_ICON_DIR}/png" 256)
  add_custom_command(
    OUTPUT "${ico}"
    COMMAND "${QUILL_ICOTOOL}" --create --output=${ico} ${small} --raw=${large}
    DEPENDS ${small} ${large}
    COMMENT "Packing the launcher's icon"
    VERBATIM)
endfunction()
