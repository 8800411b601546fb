# Runs crasm on SOURCE into SREC and fails when it reports errors: crasm itself exits with 0 and
# only leaves the S-record file out, which a stale file from an earlier build would hide.
file(REMOVE ${SREC})
execute_process(COMMAND ${CRASM} -o ${SREC} ${SOURCE} OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${SREC} OR listing MATCHES "ERROR:")
    message(FATAL_ERROR "crasm failed on ${SOURCE}:\n${listing}${errors}")
endif()
