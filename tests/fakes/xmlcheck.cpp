/*
 * Parses XML text with libxml2 and turns the root element into a tree of XmlElement values,
 * keeping names, child elements and the joined text of elements that have no child elements.
 * parseXml runs the parser twice, first under the older name rules and then under the current
 * ones. Only when both runs accept is the tree from the second run returned. rowsOf then reads
 * that tree as rows of (name, text) pairs.
 */
#include "fakes/xmlcheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace delimora::test {

namespace {

std::string text(const xmlChar* value)
{
    // A null value, such as a node without content, gives an empty string.
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

XmlElement toElement(const xmlNode* node)
{
    XmlElement element;
    element.name = text(node->name);
    std::string directText;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            element.children.push_back(toElement(child));
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            directText += text(child->content);
    }
    // Text beside child elements is dropped, so for <a>x<b/>y</a> the text of a stays empty.
    if (element.children.empty())
        element.text = directText;
    return element;
}

std::optional<XmlElement> parseWith(std::string_view document, int extraOptions, std::string* error)
{
    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                               xmlFreeParserCtxt);
    // XML_PARSE_NONET stops network access; the other two flags keep libxml2 from printing
    // messages, which are read from the context instead.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | extraOptions;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> parsed(
        xmlCtxtReadMemory(context.get(), document.data(), static_cast<int>(document.size()), "document.xml",
                          nullptr, options),
        xmlFreeDoc);
    if (!parsed || !context->wellFormed) {
        if (error) {
            const xmlError* last = xmlCtxtGetLastError(context.get());
            *error = last && last->message ? last->message : "not well-formed";
        }
        return std::nullopt;
    }
    return toElement(xmlDocGetRootElement(parsed.get()));
}

}  // namespace

std::optional<XmlElement> parseXml(std::string_view document, std::string* error)
{
    // XML_PARSE_OLD10 applies the name rules of the editions before the fifth.
    if (!parseWith(document, XML_PARSE_OLD10, error))
        return std::nullopt;
    // This run is reached only when the older rules accepted the document, so a failure here sets
    // the error from the current-rules run.
    return parseWith(document, 0, error);
}

std::optional<XmlElement> parseXmlFile(const std::string& path, std::string* error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    const std::string document{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return parseXml(document, error);
}

std::vector<XmlRow> rowsOf(const XmlElement& root)
{
    std::vector<XmlRow> rows;
    // Only the first child decides the shape. <r><row><a>1</a></row></r> gives one row [(a,1)],
    // and <r><a>1</a><b>2</b></r> gives one row [(a,1),(b,2)]; a root without children gives no
    // rows.
    const bool rowElements = !root.children.empty() && !root.children.front().children.empty();
    if (rowElements) {
        for (const XmlElement& row : root.children) {
            XmlRow values;
            for (const XmlElement& field : row.children)
                values.emplace_back(field.name, field.text);
            rows.push_back(values);
        }
    } else if (!root.children.empty()) {
        XmlRow values;
        for (const XmlElement& field : root.children)
            values.emplace_back(field.name, field.text);
        rows.push_back(values);
    }
    return rows;
}

}  // namespace delimora::test
