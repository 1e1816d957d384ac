# Renders the SVG icon as a PNG of one size at build time, with rsvg-convert (Debian package
# librsvg2-bin), which is looked for only where an icon is rendered.
#   delimora_render_icon(${svg} 48 ${CMAKE_CURRENT_BINARY_DIR}/icon-48.png)
function(delimora_render_icon svg size png)
    find_program(RSVG_CONVERT rsvg-convert)
    if(NOT RSVG_CONVERT)
        message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the icons; "
                            "scripts/install-deps.sh installs it")
    endif()
    get_filename_component(folder ${png} DIRECTORY)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${svg}
        DEPENDS ${svg}
        VERBATIM)
endfunction()
