# cmake -DGZIP=gzip -DINPUT=file -DOUTPUT=file.gz [-DSCDOC=scdoc] -P gzip_file.cmake
# OUTPUT is INPUT compressed the way Debian installs documentation: gzip -9n,
# no name or time inside, so that a rebuild gives the same bytes. With SCDOC,
# INPUT is an scdoc source, turned into its man page on the way.
if(SCDOC)
  execute_process(COMMAND ${SCDOC} INPUT_FILE ${INPUT}
                  COMMAND ${GZIP} -9n
                  OUTPUT_FILE ${OUTPUT} RESULTS_VARIABLE statuses)
else()
  execute_process(COMMAND ${GZIP} -9n INPUT_FILE ${INPUT}
                  OUTPUT_FILE ${OUTPUT} RESULTS_VARIABLE statuses)
endif()
foreach(status ${statuses})
  if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "could not make ${OUTPUT} from ${INPUT}")
  endif()
endforeach()
