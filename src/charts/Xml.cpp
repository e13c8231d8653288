/*
 * Parses XML text into an XmlElement tree with a recursive reader. Reader holds the text and a
 * single cursor, at_, that every helper moves forward. Document skips the prolog and reads one
 * root element. Element reads a start tag's attributes, then text, comments, CDATA and child
 * elements up to the matching end tag. An element's text pieces are joined, then decoded and
 * trimmed. A malformed tag, the input ending inside an element, or nesting past kDeepestNesting
 * fails the whole read.
 */
#include "charts/Xml.h"

#include <cctype>
#include <cstdint>

namespace {

// The root is depth 0, so this bounds how deep Element recurses.
constexpr int kDeepestNesting = 64;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes at 0x80 and above are accepted, so UTF-8 names pass through undecoded.
bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' ||
           c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// Writes the code point as one to four UTF-8 bytes, e.g. 0xE9 becomes 0xC3 0xA9; at 0x110000 and
// above it appends nothing.
void AppendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Text with its entities decoded; an unknown entity is kept as written.
std::string Decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // The ';' must come within ten characters of the '&'; otherwise the '&' is copied as a
        // plain character and scanning goes on after it.
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view entity = text.substr(i + 1, end - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            std::uint32_t code = 0;
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            for (std::size_t d = hex ? 2 : 1; d < entity.size(); ++d) {
                const char c = entity[d];
                const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                                  : hex && c >= 'a' && c <= 'f'                    ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F'                    ? c - 'A' + 10
                                                                                   : -1;
                if (digit < 0 || code > 0x10FFFF) {
                    code = 0xFFFD;
                    break;
                }
                code = code * (hex ? 16U : 10U) + static_cast<std::uint32_t>(digit);
            }
            AppendUtf8(code, out);
        } else {
            // An unknown name is copied whole, including its '&' and ';'.
            out += text.substr(i, end - i + 1);
        }
        // The loop's increment then steps past the ';'.
        i = end;
    }
    return out;
}

std::string Trimmed(std::string_view text) {
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    return std::string(text.substr(from, to - from));
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<XmlElement> Document() {
        SkipProlog();
        XmlElement root;
        if (!Element(root, 0)) return std::nullopt;
        return root;
    }

private:
    // Skips blanks, comments, processing instructions and the document type.
    void SkipProlog() {
        while (at_ < text_.size()) {
            if (IsBlank(text_[at_])) {
                ++at_;
            } else if (Rest().starts_with("<?")) {
                SkipPast("?>");
            } else if (Rest().starts_with("<!--")) {
                SkipPast("-->");
            } else if (Rest().starts_with("<!")) {
                SkipPast(">");
            } else if (Rest().starts_with("\xEF\xBB\xBF")) {
                at_ += 3;
            } else {
                return;
            }
        }
    }

    std::string_view Rest() const { return text_.substr(at_); }

    // When the terminator is missing, the rest of the text is consumed, so a later read fails at
    // the end of the input.
    void SkipPast(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        at_ = found == std::string_view::npos ? text_.size() : found + end.size();
    }

    std::string Name() {
        const std::size_t from = at_;
        while (at_ < text_.size() && IsNameCharacter(text_[at_])) ++at_;
        return std::string(text_.substr(from, at_ - from));
    }

    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }

    bool Element(XmlElement& element, int depth) {
        if (depth > kDeepestNesting || at_ >= text_.size() || text_[at_] != '<') return false;
        ++at_;
        element.name = Name();
        // Rejects a '<' with no name right after it, such as "< a>" or "<>".
        if (element.name.empty()) return false;
        while (true) {
            SkipBlanks();
            if (at_ >= text_.size()) return false;
            if (Rest().starts_with("/>")) {
                at_ += 2;
                return true;
            }
            if (text_[at_] == '>') {
                ++at_;
                break;
            }
            std::string attribute = Name();
            SkipBlanks();
            // An attribute must have a name, '=' and a quoted value; a name given with no value
            // fails the read.
            if (attribute.empty() || at_ >= text_.size() || text_[at_] != '=') return false;
            ++at_;
            SkipBlanks();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
            const char quote = text_[at_++];
            // The value runs to the next copy of the same quote character, so the other quote may
            // appear inside it.
            const std::size_t end = text_.find(quote, at_);
            if (end == std::string_view::npos) return false;
            // Duplicate attributes are all kept in order; Attribute returns the first.
            element.attributes.emplace_back(std::move(attribute),
                                            Decoded(text_.substr(at_, end - at_)));
            at_ = end + 1;
        }
        std::string text;
        while (true) {
            if (at_ >= text_.size()) return false;
            if (Rest().starts_with("</")) {
                at_ += 2;
                // An end tag whose name differs from the open element's name fails the whole
                // document.
                if (Name() != element.name) return false;
                SkipBlanks();
                if (at_ >= text_.size() || text_[at_] != '>') return false;
                ++at_;
                // Text on both sides of a child is joined before decoding, so "a<b/>c" yields
                // "ac".
                element.text = Trimmed(Decoded(text));
                return true;
            }
            if (Rest().starts_with("<!--")) {
                SkipPast("-->");
            } else if (Rest().starts_with("<![CDATA[")) {
                // Unterminated CDATA takes the rest of the input as text; the loop then fails at
                // the end.
                const std::size_t from = at_ + 9;
                const std::size_t end = text_.find("]]>", from);
                const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
                text += text_.substr(from, stop - from);
                at_ = end == std::string_view::npos ? text_.size() : end + 3;
            } else if (Rest().starts_with("<?")) {
                SkipPast("?>");
            } else if (text_[at_] == '<') {
                XmlElement child;
                if (!Element(child, depth + 1)) return false;
                element.children.push_back(std::move(child));
            } else {
                // Plain text runs up to the next '<' or the end of the input.
                const std::size_t next = text_.find('<', at_);
                const std::size_t end = next == std::string_view::npos ? text_.size() : next;
                text += text_.substr(at_, end - at_);
                at_ = end;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// Returns the first child with this name, or nullptr when there is none.
const XmlElement* XmlElement::Child(std::string_view childName) const {
    for (const XmlElement& child : children) {
        if (child.name == childName) return &child;
    }
    return nullptr;
}

std::string XmlElement::ChildText(std::string_view childName) const {
    const XmlElement* child = Child(childName);
    return child == nullptr ? std::string() : child->text;
}

std::optional<std::string> XmlElement::Attribute(std::string_view attributeName) const {
    for (const auto& attribute : attributes) {
        if (attribute.first == attributeName) return attribute.second;
    }
    return std::nullopt;
}

// Only the root element is read; anything after its end tag is not examined.
std::optional<XmlElement> ReadXml(std::string_view text) {
    return Reader(text).Document();
}
