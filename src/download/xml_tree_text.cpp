/*
 * Converts between XML text and a property tree using the rapidxml parser bundled with
 * Boost.PropertyTree. ParseXmlTree copies the text, parses it with whitespace trimmed and comments
 * kept, and walks the parsed nodes through AddNode into a fresh tree that replaces the caller's
 * tree only on success. FormatXmlTree writes the declaration and then recurses through AddElement.
 * AddElement decides for each element whether it is empty, holds only attributes, holds only text,
 * or has child elements, and lays out tags, tabs and escaped values to match. Both directions use
 * the same three reserved child keys, so a written tree parses back to the same shape.
 */
#include "download/xml_tree_text.h"

#include <boost/property_tree/detail/rapidxml.hpp>
#include <cstring>
#include <vector>

namespace {

using boost::property_tree::ptree;
namespace rapidxml = boost::property_tree::detail::rapidxml;

// Reserved child keys; each starts with '<', which no parsed element name can, so they never
// collide with real elements.
constexpr char kAttributes[] = "<xmlattr>";
constexpr char kComment[] = "<xmlcomment>";
constexpr char kText[] = "<xmltext>";

// One node of the parsed document into `parent`: elements as children (their
// attributes first), text and CDATA appended to the parent's data, comments
// as "<xmlcomment>" children; declarations and the like are dropped.
void AddNode(const rapidxml::xml_node<char>* node, ptree& parent) {
  switch (node->type()) {
    case rapidxml::node_element: {
      // push_back rather than put, so repeated element names stay separate children in document
      // order.
      ptree& element = parent.push_back(std::make_pair(std::string(node->name()), ptree()))->second;
      // The "<xmlattr>" child is made only for an element that has attributes, so an element
      // without any has no such child.
      if (node->first_attribute() != nullptr) {
        ptree& attributes =
            element.push_back(std::make_pair(std::string(kAttributes), ptree()))->second;
        for (const rapidxml::xml_attribute<char>* attribute = node->first_attribute(); attribute;
             attribute = attribute->next_attribute()) {
          ptree& value =
              attributes.push_back(std::make_pair(std::string(attribute->name()), ptree()))->second;
          value.data() = std::string(attribute->value(), attribute->value_size());
        }
      }
      for (const rapidxml::xml_node<char>* child = node->first_node(); child;
           child = child->next_sibling()) {
        AddNode(child, element);
      }
      break;
    }
    case rapidxml::node_data:
    case rapidxml::node_cdata:
      // Text and CDATA are appended, so text split around child elements becomes one string in the
      // parent's data: "<a>x<b/>y</a>" gives "a" the data "xy".
      parent.data() += std::string(node->value(), node->value_size());
      break;
    case rapidxml::node_comment:
      parent.push_back(std::make_pair(std::string(kComment),
                                      ptree(std::string(node->value(), node->value_size()))));
      break;
    default:
      break;
  }
}

// The escapes of values: the five markup characters; a value of spaces only
// keeps its first as a character reference, so that reading it back does
// not trim it away.
std::string Escaped(const std::string& value) {
  if (value.empty()) return value;
  // Example: a value of three spaces is written as "&#32;" followed by two spaces.
  if (value.find_first_not_of(' ') == std::string::npos) {
    return "&#32;" + std::string(value.size() - 1, ' ');
  }
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void Indent(std::string& out, int level) {
  if (level > 0) out.append(static_cast<size_t>(level), '\t');
}

void AddText(std::string& out, const std::string& value, int level, bool ownLine) {
  if (ownLine) Indent(out, level);
  out += Escaped(value);
  if (ownLine) out += '\n';
}

// `tree` as the element `name` at `level` (-1: the document, which has no
// tag of its own).
void AddElement(std::string& out, const std::string& name, const ptree& tree, int level) {
  bool hasElements = false;
  // attributesOnly can start true only when the element has no text; any child other than
  // "<xmlattr>" clears it. hasElements is set by the first child that is neither "<xmlattr>" nor
  // "<xmltext>" (comments count) and ends the scan.
  bool attributesOnly = tree.data().empty();
  for (const auto& child : tree) {
    if (child.first == kAttributes) continue;
    attributesOnly = false;
    if (child.first != kText) {
      hasElements = true;
      break;
    }
  }

  // No text and no children at all gives a self-closing tag; at the document level (-1) nothing is
  // written.
  if (tree.data().empty() && tree.empty()) {
    if (level >= 0) {
      Indent(out, level);
      out += '<' + name + "/>\n";
    }
    return;
  }
  if (level >= 0) {
    Indent(out, level);
    out += '<' + name;
    if (const auto attributes = tree.get_child_optional(kAttributes)) {
      for (const auto& attribute : *attributes) {
        out += ' ' + attribute.first + "=\"" + Escaped(attribute.second.data()) + '"';
      }
    }
    if (attributesOnly) {
      out += "/>\n";
    } else {
      out += '>';
      if (hasElements) out += '\n';
    }
  }
  // Text gets its own indented line only when child elements follow; otherwise it sits between the
  // tags, as in <a>x</a>.
  if (!tree.data().empty()) AddText(out, tree.data(), level + 1, hasElements);
  for (const auto& child : tree) {
    if (child.first == kAttributes) continue;
    if (child.first == kComment) {
      Indent(out, level + 1);
      out += "<!--" + child.second.data() + "-->\n";
    } else if (child.first == kText) {
      AddText(out, child.second.data(), level + 1, hasElements);
    } else {
      AddElement(out, child.first, child.second, level + 1);
    }
  }
  // An element with attributes only was already closed with "/>" above. The closing tag is
  // indented only when the content was written on lines of its own.
  if (level >= 0 && !attributesOnly) {
    if (hasElements) Indent(out, level);
    out += "</" + name + ">\n";
  }
}

}  // namespace

bool ParseXmlTree(const char* text, ptree& tree) {
  if (text == nullptr) return false;
  try {
    // The parser works in place on its own copy, NUL-terminated.
    std::vector<char> buffer(text, text + std::strlen(text) + 1);
    rapidxml::xml_document<char> document;
    // Normalizing and trimming give the collapsed, trimmed text the header describes; comment
    // nodes are kept so that comments survive a save.
    document.parse<rapidxml::parse_normalize_whitespace | rapidxml::parse_trim_whitespace |
                   rapidxml::parse_comment_nodes>(buffer.data());
    ptree parsed;
    // Only the top-level nodes are walked here; AddNode recurses, and drops the declaration and
    // the other node kinds it does not handle.
    for (const rapidxml::xml_node<char>* node = document.first_node(); node;
         node = node->next_sibling()) {
      AddNode(node, parsed);
    }
    // The caller's tree is replaced only after the whole document was parsed and converted.
    tree.swap(parsed);
    return true;
  } catch (...) {
    return false;
  }
}

bool FormatXmlTree(const ptree& tree, std::string& text) {
  try {
    // The declaration always comes first; level -1 writes the children of the root without a tag
    // of its own.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    AddElement(out, std::string(), tree, -1);
    text.swap(out);
    return true;
  } catch (...) {
    return false;
  }
}
