/*
 * Checks the XML reader that turns UTF-16 text into a CXmlNode tree plus a status code, the byte
 * decoder that feeds it, and the lookups that read a tree back. Each parse case is compared
 * through Dump, which walks a node's Order list so that children, texts and clear items come out
 * in document order. The other tests cover case-insensitive lookups, stepping through same-named
 * children, handles that keep a subtree alive after its root is gone, byte-order marks, and the
 * depth, length, count and total-size limits that make a parse return the empty node with
 * kXmlTooDeep or kXmlTooLarge.
 */
#include <gtest/gtest.h>

#include <string>

#include "directui/XmlNode.h"
#include "platform/Text.h"

namespace {

// A compact picture of a tree: name (with "?" for declarations, "#doc" for the document),
// attributes in parentheses, then children, texts ("...") and clear items (!tag:content) in order.
std::string Dump(const CXmlNode& n) {
    // An empty node has no name or lists to read, so it is reported before any member is touched;
    // parses that fail outright yield one, as many cases below expect.
    if (n.IsEmpty()) return "(empty)";
    std::string out = n.IsDeclaration() ? "?" : "";
    // A null name marks the document node that holds several top-level items, which is why "#doc"
    // is printed in place of a name.
    out += n.GetName() ? Utf16ToUtf8(*n.GetName()) : "#doc";
    if (!n.Attributes().empty()) {
        out += "(";
        for (size_t i = 0; i < n.Attributes().size(); ++i) {
            const XmlAttribute& a = n.Attributes()[i];
            if (i) out += ",";
            out += Utf16ToUtf8(a.name);
            // An attribute written without '=' keeps a null value, so only its name is printed, as
            // in "a(x=1,y)".
            if (a.value) out += "=" + Utf16ToUtf8(*a.value);
        }
        out += ")";
    }
    // A node with nothing inside is printed without braces, so "<skin/>" dumps as plain "skin".
    if (n.Order().empty()) return out;
    out += "{";
    for (size_t i = 0; i < n.Order().size(); ++i) {
        const int o = n.Order()[i];
        if (i) out += " ";
        // Each Order entry packs its kind in the low two bits and an index into that kind's list
        // in the rest: an entry of 4*i + k points at item i of the list for kind k. Entries
        // matching none of the three cases add only the separating space.
        switch (o & 3) {
            case kOrderChild:
                // Children are dumped recursively, so nesting shows as nested braces, e.g.
                // "a{b{c}}".
                out += Dump(n.GetChildNode(o / 4));
                break;
            case kOrderText:
                out += "\"" + Utf16ToUtf8(n.Texts()[o / 4]) + "\"";
                break;
            case kOrderClear:
                // Clear items print their numeric tag; the cases below show 0 for CDATA, 1 for
                // DOCTYPE, 2 for comments and 3 for PRE blocks.
                out += "!" + std::to_string(n.Clears()[o / 4].tag) + ":" +
                       Utf16ToUtf8(n.Clears()[o / 4].content);
                break;
        }
    }
    return out + "}";
}

// One parse case: the input text, the status code ParseString must write, and the Dump the
// returned node must give.
struct ParseCase {
    const char16_t* text;
    int code;
    const char* tree;
};

}  // namespace

TEST(XmlReader, EdgeCases) {
    // A tag left open still yields the partial tree with kXmlMissingEndTag, while the other errors
    // yield the empty node.
    const ParseCase cases[] = {
        // Unclosed and unmatched tags.
        {u"<a><b></a>", kXmlMissingEndTag, "a{b}"},
        {u"<a><b><c></a>", kXmlMissingEndTag, "a{b{c}}"},
        {u"<a>", kXmlMissingEndTag, "a"},
        {u"<a></b>", kXmlUnmatchedEndTag, "(empty)"},
        {u"<a><b></c></a>", kXmlUnmatchedEndTag, "(empty)"},
        {u"<A></a >", kXmlOk, "A"},
        {u"<ab></a>", kXmlUnmatchedEndTag, "(empty)"},
        {u"<a><></a>", kXmlMissingTagName, "(empty)"},
        {u"<>", kXmlNoElement, "#doc"},  // without an element every failure reads as "no element"
        {u"<a></>", kXmlMissingEndTagName, "(empty)"},
        {u"<a></a", kXmlMissingEndTagName, "(empty)"},
        // Attributes.
        {u"<a x='1' y>", kXmlMissingEndTag, "a(x=1,y)"},
        {u"<a x=\"1\" x=\"2\" z=3/>", kXmlOk, "a(x=1,x=2,z=3)"},
        {u"<a v=\"x>y\"/>", kXmlOk, "a(v=x>y)"},
        {u"<a v=\"x/>", kXmlOk, "a(v=\"x)"},
        {u"<a \"x\"/>", kXmlUnexpectedToken, "(empty)"},
        {u"<a x=/>", kXmlUnexpectedToken, "(empty)"},
        {u"<a x=>", kXmlUnexpectedToken, "(empty)"},
        // Entities.
        {u"<a v=\"a&amp;b\"/>", kXmlOk, "a(v=a&b)"},
        {u"<a v=\"&#65;&#x41;&#X4a;&LT;&apos;\"/>", kXmlOk, "a(v=AAJ<')"},
        {u"<a v=\"&#65601;\"/>", kXmlOk, "a(v=A)"},
        {u"<a v=\"&foo;\"/>", kXmlBadEntity, "(empty)"},
        {u"<a v=\"&#6x;\"/>", kXmlBadEntity, "(empty)"},
        {u"<a v=\"&amp\"/>", kXmlBadEntity, "(empty)"},
        {u"<a>1 &lt; 2 &gt; 0</a>", kXmlOk, "a{\"1 < 2 > 0\"}"},
        {u"<a>x &bad y</a>", kXmlBadEntity, "(empty)"},
        // Texts and clear items; a comment between two texts merges them.
        {u"<a>one<!-- c -->two</a>", kXmlOk, "a{\"onetwo\"}"},
        {u"<a>t1<!--c-->t2<!--d--></a>", kXmlOk, "a{\"t1t2\" !2:d}"},
        {u"<a><!--c-->t</a>", kXmlOk, "a{!2:c \"t\"}"},
        {u"<a> x <b/> y </a>", kXmlOk, "a{\"x\" b \"y\"}"},
        {u"<a><![CDATA[x<y]]></a>", kXmlOk, "a{!0:x<y}"},
        {u"<a><PRE> <b> </PRE></a>", kXmlOk, "a{!3: <b> }"},
        {u"<!DOCTYPE skin><skin/>", kXmlOk, "#doc{!1: skin skin}"},
        {u"<!DOCTYPE x [<!ENTITY a \"b\">]><x/>", kXmlOk, "#doc{!1: x [<!ENTITY a \"b\"> x}"},
        {u"<a><!-- open", kXmlUnmatchedClearTag, "(empty)"},
        {u"<a><![CDATA[x</a>", kXmlUnmatchedClearTag, "(empty)"},
        // Declarations: the top-level one holds the rest of the document.
        {u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<skin/>", kXmlOk,
         "?xml(version=1.0,encoding=utf-8){skin}"},
        {u"<?xml version=1.0?><skin/>", kXmlOk, "?xml(version=1.0){skin}"},
        {u"<a><?pi x?>text</a>", kXmlOk, "a{?pi(x) \"text\"}"},
        // The document: a single child replaces it; otherwise it stays.
        {u"<skin/>", kXmlOk, "skin"},
        {u"  <skin>\n</skin>  ", kXmlOk, "skin"},
        {u"<a/><b/>", kXmlOk, "#doc{a b}"},
        {u"hello <a/>", kXmlOk, "#doc{\"hello\" a}"},
        {u"", kXmlNoElement, "#doc"},
        {u"just text", kXmlNoElement, "#doc{\"just text\"}"},
        {u"<a/></b>", kXmlMissingEndTag, "a"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        // Preset to -1 so a parse that never writes the code fails the comparison instead of
        // passing on a stale value.
        int code = -1;
        const CXmlNode n = CXmlNode::ParseString(c.text, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Dump(n), c.tree);
    }
    int code = -1;
    // A null text is accepted and reads as a document without an element.
    EXPECT_TRUE(CXmlNode::ParseString(nullptr, &code).IsEmpty());
    EXPECT_EQ(code, kXmlNoElement);
}

TEST(XmlReader, Lookups) {
    const CXmlNode a = CXmlNode::ParseString(u"<a x='1' y><b/></a>");
    // Attribute names match regardless of case: "X" finds the attribute written as x.
    ASSERT_NE(a.GetAttribute(u"X"), nullptr);
    EXPECT_EQ(*a.GetAttribute(u"X"), u"1");
    // An attribute with no value reads as null, the same as one that is absent.
    EXPECT_EQ(a.GetAttribute(u"y"), nullptr);  // no value
    EXPECT_EQ(a.GetAttribute(u"z"), nullptr);
    EXPECT_EQ(*a.GetName(), u"a");

    const CXmlNode skin = CXmlNode::ParseString(u"<skin/>");
    EXPECT_EQ(*skin.GetName(), u"skin");
    const CXmlNode decl = CXmlNode::ParseString(u"<?xml version=\"1.0\"?><skin version=\"6\"/>");
    EXPECT_TRUE(decl.IsDeclaration());
    // The declaration is the returned node, so the root element is reached as its child, found
    // here by a name of another case.
    EXPECT_EQ(*decl.GetChildNode(u"SKIN").GetAttribute(u"version"), u"6");

    const CXmlNode r = CXmlNode::ParseString(u"<r><x i='1'/><y/><X i='2'/></r>");
    // The iterator holds where the next search starts; after each hit it is one past the matched
    // child's index (1 after x at 0, 3 after X at 2), and once no match is left the empty node is
    // returned.
    int it = 0;
    EXPECT_EQ(*r.GetChildNode(u"x", &it).GetAttribute(u"i"), u"1");
    EXPECT_EQ(it, 1);
    EXPECT_EQ(*r.GetChildNode(u"x", &it).GetAttribute(u"i"), u"2");
    EXPECT_EQ(it, 3);
    EXPECT_TRUE(r.GetChildNode(u"x", &it).IsEmpty());
    // Index lookups outside 0..count-1, on either side, give the empty node.
    EXPECT_EQ(*r.GetChildNode(1).GetName(), u"y");
    EXPECT_TRUE(r.GetChildNode(3).IsEmpty());
    EXPECT_TRUE(r.GetChildNode(-1).IsEmpty());

    // Reads on the empty node give nothing.
    const CXmlNode none;
    EXPECT_EQ(none.GetName(), nullptr);
    EXPECT_EQ(none.GetAttribute(u"x"), nullptr);
    EXPECT_TRUE(none.GetChildNode(u"x").IsEmpty());
    EXPECT_EQ(none.GetChildCount(), 0);
}

TEST(XmlReader, HandlesShareNodesAndChildrenOutliveTheirParent) {
    CXmlNode b;
    {
        const CXmlNode r = CXmlNode::ParseString(u"<r><a/><b k='v'><c/></b></r>");
        b = r.GetChildNode(u"b");
        // While the tree lives, the node has two references; the extra handle made next raises
        // that to three.
        EXPECT_EQ(b.References(), 2);
        EXPECT_EQ(b.GetParent(), r);
        const CXmlNode copy = b;
        EXPECT_EQ(b.References(), 3);
    }
    // Once r is out of scope, b alone holds the node: the count is 1, its parent link reads empty,
    // and its own attributes and children stay readable.
    EXPECT_EQ(b.References(), 1);
    EXPECT_TRUE(b.GetParent().IsEmpty());
    EXPECT_EQ(*b.GetAttribute(u"k"), u"v");
    EXPECT_EQ(*b.GetChildNode(u"c").GetName(), u"c");
}

TEST(XmlReader, DecodeTextByteOrderMarks) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), u"<a/>"},
        {std::string("\xFE\xFF\0<\0a\0/\0>", 10), u"<a/>"},
        {std::string("\xFF\xFE\x2D\x4E", 4), u"中"},
        {"\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>", u"<a>中</a>"},
        {"<a>\xE4\xB8\xAD</a>", u"<a>中</a>"},        // no mark: UTF-8 when valid
        {"<a>\xD6\xD0\xCE\xC4</a>", u"<a>中文</a>"},  // otherwise GB18030
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // DecodeText takes a byte pointer and length, so embedded zero bytes of the UTF-16 cases
        // count as data.
        EXPECT_EQ(CXmlNode::DecodeText(cases[i].bytes.data(), cases[i].bytes.size()), cases[i].text);
    }
    // Fewer than four bytes never count as a mark.
    EXPECT_NE(CXmlNode::DecodeText("\xFF\xFE\x41", 3), u"A");
    // Decoded text goes straight into ParseString.
    const std::u16string t = CXmlNode::DecodeText("\xFF\xFE<\0s\0/\0>\0", 10);
    EXPECT_EQ(*CXmlNode::ParseString(t.c_str()).GetName(), u"s");
}

TEST(XmlReader, RefusesDeepNestingAndGiganticItems) {
    std::u16string deep;
    // 20000 opening tags go beyond kXmlMaxDepth, so the parse is refused as a whole.
    for (int i = 0; i < 20000; ++i) deep += u"<a>";
    int code = 0;
    EXPECT_TRUE(CXmlNode::ParseString(deep.c_str(), &code).IsEmpty());
    EXPECT_EQ(code, kXmlTooDeep);

    std::u16string ok;
    // Exactly kXmlMaxDepth nested tags pass the depth check; only the unclosed tags are reported,
    // and the partial tree comes back.
    for (int i = 0; i < kXmlMaxDepth; ++i) ok += u"<a>";
    EXPECT_FALSE(CXmlNode::ParseString(ok.c_str(), &code).IsEmpty());
    EXPECT_EQ(code, kXmlMissingEndTag);

    // A value one unit over kXmlMaxItemLength is refused; the name case below shows the same limit
    // applies to tag names.
    const std::u16string huge = u"<a v=\"" + std::u16string(kXmlMaxItemLength + 1, u'x') + u"\"/>";
    EXPECT_TRUE(CXmlNode::ParseString(huge.c_str(), &code).IsEmpty());
    EXPECT_EQ(code, kXmlTooLarge);
    const std::u16string hugeName = u"<" + std::u16string(kXmlMaxItemLength + 1, u'x') + u"/>";
    EXPECT_TRUE(CXmlNode::ParseString(hugeName.c_str(), &code).IsEmpty());
    EXPECT_EQ(code, kXmlTooLarge);
    // A value of exactly kXmlMaxItemLength fits and keeps its full length.
    const std::u16string fits = u"<a v=\"" + std::u16string(kXmlMaxItemLength, u'x') + u"\"/>";
    EXPECT_EQ(CXmlNode::ParseString(fits.c_str(), &code).GetAttribute(u"v")->size(), kXmlMaxItemLength);

    std::u16string many = u"<r>";
    // Together with <r>, this makes one element more than kXmlMaxElements.
    for (size_t i = 0; i < kXmlMaxElements; ++i) many += u"<a/>";
    EXPECT_TRUE(CXmlNode::ParseString(many.c_str(), &code).IsEmpty());
    EXPECT_EQ(code, kXmlTooLarge);
}

TEST(XmlReader, RefusesDocumentsWhoseAttributesTextsOrCommentsAddUpTooFar) {
    // Each item is small; together they pass what a document may keep.
    const std::u16string value(60000, u'x');
    std::u16string attributes = u"<r";
    // The loop runs while i * 60000 stays at or under kXmlMaxTotalUnits, so the values together
    // pass the total by up to one value while each stays small.
    for (size_t i = 0; i * value.size() <= kXmlMaxTotalUnits; ++i) attributes += u" a=\"" + value + u"\"";
    attributes += u"/>";
    std::u16string comments = u"<r>";
    // kXmlMaxItems + 1 empty comments: each holds nothing, so only the count of items can refuse
    // the document.
    for (size_t i = 0; i <= kXmlMaxItems; ++i) comments += u"<!---->";
    comments += u"</r>";
    std::u16string texts = u"<r>";
    // The <b/> after each value keeps every text a separate item of 60000 units rather than one
    // long run.
    for (size_t i = 0; i * value.size() <= kXmlMaxTotalUnits; ++i) texts += value + u"<b/>";
    texts += u"</r>";
    std::u16string emptyAttributes = u"<r";
    // Valueless attributes add no text, so this case, too, is refused on the number of items
    // alone.
    for (size_t i = 0; i <= kXmlMaxItems; ++i) emptyAttributes += u" a";
    emptyAttributes += u"/>";
    for (const std::u16string* document : {&attributes, &comments, &texts, &emptyAttributes}) {
        int code = 0;
        EXPECT_TRUE(CXmlNode::ParseString(document->c_str(), &code).IsEmpty());
        EXPECT_EQ(code, kXmlTooLarge);
    }
    // A document just under the limits still reads.
    std::u16string fine = u"<r>";
    // 1000 repetitions of a comment, an attributed element and a text stay within every limit.
    for (int i = 0; i < 1000; ++i) fine += u"<!-- c --><a v=\"1\">t</a>";
    fine += u"</r>";
    int code = -1;
    EXPECT_FALSE(CXmlNode::ParseString(fine.c_str(), &code).IsEmpty());
    EXPECT_EQ(code, kXmlOk);
}
