/*
 * Checks the endpoint before a call and afterwards turns gSOAP's result code, error number and
 * fault strings into a result record. After a call SetResponse leads: on success it copies the
 * service's code and text; on failure it has SetErrorMessage complete the fault and choose the
 * short message, prints the whole fault into Detail and closes the connection last. These steps
 * share the fault state in the soap context, so they must run before that context is freed or used
 * again. ClassifyFailure also steers SoapRetry, which repeats a Timeout and nothing else.
 */
#include "ProxyManager.h"
#include "RecordText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace VantorDll {

namespace {
const char* const cMsgHostNotFound = "Could not find server. Do you have an internet connection?";
const char* const cMsgConnectionClosed =
    "Connection to server has closed. Has your internet connection dropped or ran out of data?";
const char* const cMsgTimeout =
    "Timeout connecting to server. May indicate a poor internet connection or firewall issue.";
const char* const cMsgNoErrorCode = "Unknown error (no error code)";

bool StartsWith(const char* text, const char* prefix)
{
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}
} // namespace

bool ResultsWriterProxyWrapper::CheckEndpoint()
{
    const char* url = m_Endpoint.c_str();
    const char* host = nullptr;
    if (strncasecmp(url, "http://", 7) == 0)
        host = url + 7;
    else if (strncasecmp(url, "https://", 8) == 0)
        host = url + 8;
    if (host && *host && !strchr("/:?#", *host))
        return true;
    soap_set_receiver_error(soap, "Invalid service URL", "the endpoint must be an http:// URL with a host name",
                            SOAP_TCP_ERROR);
    // With errnum 0 ClassifyFailure would call this a Timeout; EINVAL makes it Other, so the
    // record shows the fault string set above.
    soap->errnum = EINVAL;
    return false;
}

TransportFailure ResultsWriterProxyWrapper::ClassifyFailure(int result) const
{
    if (result != SOAP_EOF && result != SOAP_TCP_ERROR)
        return TransportFailure::None;
    // gSOAP reports a failed name look-up without a socket error number: tell it from a time-out by its text.
    if (result == SOAP_TCP_ERROR) {
        const char* detail = *soap_faultdetail(soap);
        if (StartsWith(detail, "getaddrinfo failed") || StartsWith(detail, "get host by name failed"))
            return TransportFailure::HostNotFound;
    }
    if (soap->errnum == 0)
        return TransportFailure::Timeout;
    // ECONNRESET counts as Reset only with SOAP_EOF; together with SOAP_TCP_ERROR it falls through
    // to Other.
    if (result == SOAP_EOF && soap->errnum == ECONNRESET)
        return TransportFailure::Reset;
    return TransportFailure::Other;
}

void ResultsWriterProxyWrapper::SetResponse(int result, const VantorSoap::VntCls__Response* pResponse, Response& record)
{
    // SOAP_OK without a result element is a failure too, since there is no code to copy.
    if (result != SOAP_OK || !pResponse) {
        // Must precede soap_sprint_fault, because it may replace the fault string that is printed
        // into Detail.
        SetErrorMessage(result, record);
        char detail[2049] = {};
        const int length =
            snprintf(detail, sizeof detail, "SOAP Error:\nRetVal: %i, ErrNum: %i.\n", result, soap->errnum);
        if (length >= 0 && length < 2048)
            soap_sprint_fault(detail + length, 2049 - length);
        CopyToField(record.Detail, detail);
        record.Code = Error;
        CloseConnection();
        return;
    }
    record.Code = static_cast<uint8_t>(pResponse->Code);
    CopyToField(record.Message, pResponse->ErrorMessage);
    CopyToField(record.Detail, pResponse->ErrorMessage);
}

void ResultsWriterProxyWrapper::CloseConnection()
{
    soap_force_closesock(soap);
}

void ResultsWriterProxyWrapper::CompleteFault(int result)
{
    if (soap->error == SOAP_OK)
        return;
    // An HTTP status that does not carry a SOAP reply: with a body, the status line is the fault string and the
    // body its detail (gSOAP says "HTTP Error" in both cases).
    const bool httpError = result >= 300 && result < 600 && result != 400 && result != 500;
    // A 503 with a text body gets its status line as the message; 400 and 500 are left out because
    // they can carry a real SOAP fault.
    if (httpError && !m_StatusLine.empty()) {
        const char* detail = *soap_faultdetail(soap);
        if (detail && *detail)
            *soap_faultstring(soap) = soap_strdup(soap, m_StatusLine.c_str());
    }
    // A fault string already present, from the service or from above, is kept.
    if (!*soap_faultstring(soap))
        soap_set_fault(soap);
}

void ResultsWriterProxyWrapper::SetErrorMessage(int result, Response& record)
{
    CompleteFault(result);
    const char* message = nullptr;
    switch (ClassifyFailure(result)) {
    case TransportFailure::HostNotFound:
        message = cMsgHostNotFound;
        break;
    case TransportFailure::Reset:
        message = cMsgConnectionClosed;
        break;
    case TransportFailure::Timeout:
        message = cMsgTimeout;
        break;
    case TransportFailure::None:
    case TransportFailure::Other:
        message = soap_fault_string();
        if (!message)
            message = cMsgNoErrorCode;
        break;
    }
    CopyToField(record.Message, message);
}

} // namespace VantorDll
