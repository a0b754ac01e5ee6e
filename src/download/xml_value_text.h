// Numbers in the text of XML values, read and written as the standard
// streams do in the classic locale (what the documents have always been
// read and written with), without the streams and their locale machinery.
//
// Reading: optional leading whitespace, the number, optional trailing
// whitespace and nothing else. Integers are decimal with an optional sign
// and must fit the type (a '-' before an unsigned number wraps it around, as
// the streams do); reals are [sign] digits [. digits] [e [sign] digits] with
// at least one digit before the exponent, and must be finite.
// Writing: integers in decimal, reals with 17 significant digits ("%.17g").
#pragma once
#include <cstdint>
#include <string>

bool ReadXmlNumber(const std::string& text, int32_t& value);
bool ReadXmlNumber(const std::string& text, uint32_t& value);
bool ReadXmlNumber(const std::string& text, uint64_t& value);
bool ReadXmlNumber(const std::string& text, double& value);

std::string XmlNumberText(int32_t value);
std::string XmlNumberText(uint32_t value);
std::string XmlNumberText(uint64_t value);
std::string XmlNumberText(double value);
