// XML text to a property tree and back, without the standard streams.
//
// The tree holds an element's name as the key of its child, its attributes
// under the child "<xmlattr>" (name -> value), its comments as
// "<xmlcomment>" children and its text, with the whitespace trimmed and runs
// of it made one space, as its data (the texts of one element joined).
#pragma once
#include <boost/property_tree/ptree.hpp>
#include <string>

// Parses `text` (up to its first NUL) into `tree`. False, with `tree` left
// as it was, when it is no well-formed XML as the parser reads it.
bool ParseXmlTree(const char* text, boost::property_tree::ptree& tree);

// `tree` as XML text: the declaration with encoding "utf-8", then one element
// a line, indented by one tab a level; an element with attributes only is
// closed in its own tag. Values are escaped; names are written as they are,
// so keys must be valid XML names. False when the text cannot be made.
bool FormatXmlTree(const boost::property_tree::ptree& tree, std::string& text);
