#pragma once

// Reads XML back with a real parser (libxml2), so tests check what any consumer would see.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace delimora::test {

// One element as a parser sees it: its name, its text (UTF-8, line ends as the parser
// normalises them) and its child elements. Whitespace between child elements is left out.
struct XmlElement {
    std::string name;
    std::string text;
    std::vector<XmlElement> children;
};

// The root element of `document`, or nothing when the document is not well-formed under both
// the current name rules of XML 1.0 and the older ones that long-lived parsers still apply.
// `error` receives the parser's message.
std::optional<XmlElement> parseXml(std::string_view document, std::string* error = nullptr);
std::optional<XmlElement> parseXmlFile(const std::string& path, std::string* error = nullptr);

// The texts of a converted document as rows of (column name, value) pairs: the children of
// the root when they hold elements themselves (row tags), else one row of all of them.
using XmlRow = std::vector<std::pair<std::string, std::string>>;
std::vector<XmlRow> rowsOf(const XmlElement& root);

}  // namespace delimora::test
