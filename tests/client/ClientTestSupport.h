// Fixture and record builders shared by the client library's tests.
#pragma once

#include "ProxyManager.h"
#include "VantorWriterClient.h"
#include "support/soap/TestService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

template <size_t N> void SetText(char (&field)[N], const std::string& text)
{
    ASSERT_LT(text.size(), N);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

// Every trace text and retry wait, in order.
struct TraceLog
{
    static std::vector<std::string> BeginEnd();
    static std::vector<std::string> Detail();
    static std::vector<int> Sleeps();
    static void Clear();
};

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh proxy table with the given time-outs for proxies made from now on.
    void Configure(int connectMs, int sendMs, int receiveMs);

    TestService m_Service;
};
