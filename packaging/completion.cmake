# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the completion script for SHELL_NAME that PROGRAM prints to OUTPUT (cmake -P, at build
# time), and fails where it prints none.
execute_process(COMMAND ${PROGRAM} --completion ${SHELL_NAME}
                OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.new)
    message(FATAL_ERROR "${PROGRAM} --completion ${SHELL_NAME} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
