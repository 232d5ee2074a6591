# Runs the client's code generation into a scratch folder: it must print nothing, and must still generate.
# Inputs: as client/GenerateSoap.cmake, plus SCRIPT (that script).
file(REMOVE_RECURSE ${OUT})
execute_process(
    COMMAND ${CMAKE_COMMAND} -DWSDL2H=${WSDL2H} -DSOAPCPP2=${SOAPCPP2} -DIMPORT_DIR=${IMPORT_DIR} -DWSDL=${WSDL}
            -DTYPEMAP=${TYPEMAP} -DOUT=${OUT} -P ${SCRIPT}
    OUTPUT_VARIABLE printed ERROR_VARIABLE printed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "generation failed (${result}):\n${printed}")
endif()
if(NOT printed STREQUAL "")
    message(FATAL_ERROR "generation printed:\n${printed}")
endif()
file(READ ${OUT}/VantorSoapC.cpp code)
if(NOT code MATCHES "\\(long\\)\\(int\\)n\\)" OR NOT EXISTS ${OUT}/VantorSoapResultsWriterProxy.h
   OR NOT EXISTS ${OUT}/envC.cpp)
    message(FATAL_ERROR "generation left its output incomplete")
endif()
