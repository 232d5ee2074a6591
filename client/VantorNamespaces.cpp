// The namespace table of the results service, in the order every request declares it. libgsoap++ takes the
// application's global table at context creation; each proxy installs it again over the one soapcpp2 generates.
// The SOAP 1.1 envelope and encoding namespaces match exactly, so a SOAP 1.2 reply fails as a version mismatch;
// xsi and xsd match any year.
#include "stdsoap2.h"

SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", nullptr, nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", nullptr, nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"VntArr", "http://schemas.microsoft.com/2003/10/Serialization/Arrays", nullptr, nullptr},
    {"ns2", "http://schemas.microsoft.com/2003/10/Serialization/", nullptr, nullptr},
    {"VntCls", "http://schemas.datacontract.org/2004/07/VantorWriter", nullptr, nullptr},
    {"ns3", "http://schemas.datacontract.org/2004/07/VantorEntities", nullptr, nullptr},
    {"VntSoap", "http://tempuri.org/", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
