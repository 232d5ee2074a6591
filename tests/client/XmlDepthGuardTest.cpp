// The reply depth count: what is a tag and what only looks like one, in pieces of any size.
#include "XmlDepthGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {
bool FeedWhole(const std::string& xml, int maxDepth)
{
    VantorDll::XmlDepthGuard guard(maxDepth);
    return guard.Feed(xml.data(), xml.size());
}

// Returns the answer of the last Feed alone, so an excess met midway shows only because the guard
// keeps refusing afterwards. An empty text never calls Feed and gives true.
bool FeedByteByByte(const std::string& xml, int maxDepth)
{
    VantorDll::XmlDepthGuard guard(maxDepth);
    bool ok = true;
    for (char c : xml)
        ok = guard.Feed(&c, 1);
    return ok;
}
} // namespace

TEST(XmlDepthGuardTest, CountsElementsButNotWhatOnlyLooksLikeTags)
{
    // In the CDATA case with four closing brackets, the first two are content and the last two end
    // the section, so b counts and the depth is 2.
    const struct
    {
        const char* xml;
        int depth; // the deepest element
    } cases[] = {
        {"<a><b/></a>", 2},
        {"<a/><a/><a><b/><b></b></a>", 2},
        {"<?xml version=\"1.0\"?><a>1 &lt; 2 > 0</a>", 1},
        {"<a><b x='>' y=\"/>\"><c/></b></a>", 3},
        {"<a><b x=\"it's\"/><c/></a>", 2},
        {"<a><!-- <b><c> --><!----><!-- - -- ---></a>", 1},
        {"<a><![CDATA[<b><c>]]>]]></a>", 1},
        {"<a><![CDATA[]]]]><b/></a>", 2},
        {"<?pi <b><c> ?><a><?x >?></a>", 1},
        {"<!DOCTYPE a [<!ELEMENT a (b)><!ENTITY e '<b>'>]><a><b/></a>", 2},
        {"<a><b></b ><b ></b></a>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(FeedWhole(c.xml, c.depth));
        // One level less must be refused, which pins the count from both sides. Cases of depth 1
        // run here with limit 0, so zero has to refuse the root element.
        EXPECT_FALSE(FeedWhole(c.xml, c.depth - 1));
        EXPECT_TRUE(FeedByteByByte(c.xml, c.depth));
        EXPECT_FALSE(FeedByteByByte(c.xml, c.depth - 1));
    }
}

TEST(XmlDepthGuardTest, StaysExceededUntilReset)
{
    VantorDll::XmlDepthGuard guard(1);
    EXPECT_FALSE(guard.Feed("<a><b>", 6));
    // These end tags close both elements, yet the refusal stands.
    EXPECT_FALSE(guard.Feed("</b></a>", 8));
    EXPECT_TRUE(guard.Exceeded());
    guard.Reset();
    EXPECT_TRUE(guard.Feed("<a></a>", 7));
    EXPECT_FALSE(guard.Exceeded());
}
