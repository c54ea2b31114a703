# The launcher's icon, made at build time from the interface's logo (ui/src/assets/logo.svg):
# - a square SVG (the logo centred on a transparent square), written at configure time and again
#   whenever the logo changes;
# - PNGs at the usual sizes, rendered from that SVG with rsvg-convert (librsvg2-bin).
#
#   quill_square_logo(OUT_SVG): writes the square SVG, sets OUT_SVG to its path.
#   quill_icon_pngs(TARGET SVG OUT_DIR SIZES...): a target that renders OUT_DIR/SIZE.png for each size;
#     sets QUILL_ICON_PNG_<SIZE> to each file's path.

set(QUILL_LOGO_SVG "${CMAKE_SOURCE_DIR}/ui/src/assets/logo.svg")
set(quill_icons_dir "${CMAKE_BINARY_DIR}/generated/icons")

function(quill_square_logo out_svg)
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILL_LOGO_SVG}")
  file(READ "${QUILL_LOGO_SVG}" svg)
  # The root element's viewBox (whole numbers) decides the square: the longer side, the shorter one
  # padded equally on both ends. width and height go, so that a renderer sizes it by the viewBox.
  if(NOT svg MATCHES "<svg[^>]*viewBox=\"(-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)\"")
    message(FATAL_ERROR "${QUILL_LOGO_SVG}: no viewBox of whole numbers on the root element")
  endif()
  set(x "${CMAKE_MATCH_1}")
  set(y "${CMAKE_MATCH_2}")
  set(w "${CMAKE_MATCH_3}")
  set(h "${CMAKE_MATCH_4}")
  if(w GREATER h)
    set(side "${w}")
  else()
    set(side "${h}")
  endif()
  math(EXPR x "${x} - (${side} - ${w}) / 2")
  math(EXPR y "${y} - (${side} - ${h}) / 2")
  string(REGEX MATCH "<svg[^>]*>" root "${svg}")
  string(REGEX REPLACE " (width|height)=\"[^\"]*\"" "" square_root "${root}")
  string(REGEX REPLACE "viewBox=\"[^\"]*\"" "width=\"${side}\" height=\"${side}\" viewBox=\"${x} ${y} ${side} ${side}\""
         square_root "${square_root}")
  string(REPLACE "${root}" "${square_root}" svg "${svg}")
  file(MAKE_DIRECTORY "${quill_icons_dir}")
  file(CONFIGURE OUTPUT "${quill_icons_dir}/logo-square.svg" CONTENT "${svg}" @ONLY)
  set(${out_svg} "${quill_icons_dir}/logo-square.svg" PARENT_SCOPE)
endfunction()

function(quill_icon_pngs target svg out_dir)
  find_program(QUILL_RSVG_CONVERT rsvg-convert REQUIRED)
  set(outputs "")
  foreach(size IN LISTS ARGN)
    set(png "${out_dir}/${size}.png")
    add_custom_command(
      OUTPUT "${png}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND "${QUILL_RSVG_CONVERT}" --width ${size} --height ${size} --format png --output "${png}" "${svg}"
      DEPENDS "${svg}"
      COMMENT "Rendering the ${size}x${size} icon"
      VERBATIM)
    list(APPEND outputs "${png}")
    set(QUILL_ICON_PNG_${size} "${png}" PARENT_SCOPE)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
