# Generates the message classes and the proxy into OUT (run by client/CMakeLists.txt with cmake -P).
# Inputs: WSDL2H, SOAPCPP2, IMPORT_DIR, WSDL, TYPEMAP, OUT.
#
# The tools print their banners and hints (among them "run soapcpp2", which the build does itself) on every run:
# all they print goes to a log in OUT, shown only when a tool fails.

function(run_tool log)
    execute_process(COMMAND ${ARGN} OUTPUT_FILE ${OUT}/${log} ERROR_FILE ${OUT}/${log} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(READ ${OUT}/${log} text)
        message(FATAL_ERROR "${ARGV1} failed (${result}):\n${text}")
    endif()
endfunction()

file(MAKE_DIRECTORY ${OUT})
# -p every class derives from xsd__anyType; -1 SOAP 1.1 only; -C client side; -j proxy owning its context.
run_tool(wsdl2h.log ${WSDL2H} -p -q VantorSoap -t ${TYPEMAP} -o ${OUT}/ResultsWriter.h ${WSDL})
run_tool(soapcpp2.log ${SOAPCPP2} -1 -C -j -L -x -w -I${IMPORT_DIR} -d${OUT} ${OUT}/ResultsWriter.h)
# env.h yields the global SOAP Header/Fault serializers that libgsoap++ calls, as the classes live in a namespace.
file(TOUCH ${OUT}/env.h)
run_tool(soapcpp2-env.log ${SOAPCPP2} -1 -C -L -x -w -penv -I${IMPORT_DIR} -d${OUT} ${OUT}/env.h)

# Enumeration values without a name keep their sign when written (g++ gives these enums an unsigned type).
file(READ ${OUT}/VantorSoapC.cpp code)
string(REPLACE "(long)n)" "(long)(int)n)" code "${code}")
file(WRITE ${OUT}/VantorSoapC.cpp "${code}")
