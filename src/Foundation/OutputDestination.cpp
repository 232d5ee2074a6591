/*
 * Fills an output's record, giving the file name copy the whole buffer size as limit.
 */
#include "Foundation/OutputDestination.h"

#include "Foundation/Helpers.h"

OutputDestination::OutputDestination(OutputType outputType, const char* fileName, uint8_t copies)
    : outputType(outputType), fileName{}, copies(copies)
{
    SafeStringCopy(this->fileName, fileName, sizeof(this->fileName));
}
