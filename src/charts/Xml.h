#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Just enough XML for the charts notation programs export: elements, attributes and
// text, with the five named entities and character references decoded; comments,
// processing instructions, the document type and CDATA markers skipped. Nesting deeper
// than a score ever goes and unbalanced tags are refused.

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    std::string text;  // the text directly inside, trimmed

    const XmlElement* Child(std::string_view childName) const;
    std::string ChildText(std::string_view childName) const;  // empty when absent
    std::optional<std::string> Attribute(std::string_view attributeName) const;
};

// The document's root element; none when the text is no well-formed XML.
std::optional<XmlElement> ReadXml(std::string_view text);
