find_program(GZIP_EXECUTABLE gzip REQUIRED)

# navette_compressed_file(INPUT OUTPUT [SCDOC]): a build rule making OUTPUT,
# INPUT compressed as Debian wants it (with SCDOC: INPUT's man page).
function(navette_compressed_file input output)
  set(scdoc)
  if(ARGV2 STREQUAL "SCDOC")
    find_program(SCDOC_EXECUTABLE scdoc REQUIRED)
    set(scdoc -DSCDOC=${SCDOC_EXECUTABLE})
  endif()
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_EXECUTABLE} ${scdoc} -DINPUT=${input} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_file.cmake
    DEPENDS ${input} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_file.cmake
    VERBATIM)
endfunction()
