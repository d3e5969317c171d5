# Makes the manual page's section on the profile settings from the output of
# "horvil-pc profiles --settings", so that the page and the command say the
# same. Run with -DPROGRAM=horvil-pc -DOUTPUT=FILE.h2m.
execute_process(COMMAND ${PROGRAM} profiles --settings
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} profiles --settings failed: ${status}")
endif()
string(REPLACE "\\" "\\e" text "${text}")
file(WRITE ${OUTPUT} "[PROFILE SETTINGS]\n.nf\n${text}.fi\n")
