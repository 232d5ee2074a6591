// The shared library as the program loads it: the eleven exports by name, and nothing of ours besides them
// (only the namespace table and SOAP Header/Fault hooks that libgsoap++ binds to).
#include "VantorWriterClient.h"
#include "support/soap/TestService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>

TEST(ExportsTest, DynamicSymbolsAreTheElevenExportsAndGsoapHooks)
{
    const std::string command = "nm -D --defined-only " + std::string(VANTOR_LIBRARY);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        text.erase(text.find_last_not_of("\n") + 1);
        const size_t space = text.find_last_of(' ');
        const char kind = text[space - 1];
        if (kind != 'A') // version nodes
            symbols.insert(text.substr(space + 1));
    }
    const std::set<std::string> expected = {
        "DllAuthenticate", "DllCreateMeeting", "DllConfigureMeeting", "DllConfigureLiveRace", "DllSetLiveRaceResults",
        "DllConfigure", "DllSetLiveRaceState", "DllDateStringToDateTime", "DllCreateListing", "DllSetRaceResults",
        "DllSetTraceFunctions",
        // what libgsoap++ expects the application to define
        "namespaces", "soap_delelement", "soap_dupelement", "soap_getelement", "soap_markelement", "soap_putelement",
        "_Z13soap_getfaultP4soap", "_Z13soap_putfaultP4soap", "_Z14soap_faultcodeP4soap", "_Z14soap_getheaderP4soap",
        "_Z14soap_putheaderP4soap", "_Z16soap_faultdetailP4soap", "_Z16soap_faultstringP4soap",
        "_Z17soap_fault_detailP4soap", "_Z17soap_fault_stringP4soap", "_Z17soap_faultsubcodeP4soap",
        "_Z18soap_fault_subcodeP4soap", "_Z19soap_serializefaultP4soap", "_Z20soap_serializeheaderP4soap"};
    EXPECT_EQ(symbols, expected);
}

TEST(ExportsTest, RequestThroughTheSharedLibrary)
{
    TestService service;
    DllConfigure(service.Endpoint().c_str(), 1000, 1000, 1000);
    service.Push({TestService::Action::Reply,
                  TestService::SoapResponse("Authenticate", "Success", "", "<a:Token>abc</a:Token>")});
    VantorDll::AuthenticateRequest request;
    VantorDll::AuthenticateResponse response;
    // A thread keeps the endpoint of its first call: a new one sees this service in a repeated run too.
    std::thread([&] { DllAuthenticate(&request, &response); }).join();
    EXPECT_EQ(response.Code, 0);
    EXPECT_STREQ(response.Token, "abc");
    ASSERT_EQ(service.Requests().size(), 1u);
    // An empty version text still goes out as an empty element.
    EXPECT_NE(service.Requests()[0].body.find("<VntCls:ZorvelVersion/>"), std::string::npos);
}
