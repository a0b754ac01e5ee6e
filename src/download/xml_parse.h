// Access to small XML documents (the download descriptor among them) through
// a property tree: element names are keys, attributes sit under the child key
// "<xmlattr>".
//
// Typed reads and writes take a dotted key path whose last component names an
// attribute of the element that the components before it address:
// "download.url.item_3.value" is attribute `value` of element item_3 below
// url below download. ".<xmlattr>" is inserted at the last dot to reach the
// attribute in the tree; a key without a dot, or with an empty element or
// attribute part, cannot be converted and the operation fails.
//
// No operation throws: parser and conversion errors are caught inside and
// reported through the result.
#pragma once
#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "download/xml_tree_text.h"
#include "system/result_codes.h"

// Default of ReadString; reading it back counts as a failed read.
constexpr const char kReadStringFailed[] = "{__see_it_is_read_string_failed_}";
// Default of ReadInt; reading it back counts as a failed read.
constexpr int32_t kReadIntFailed = -9999999;
// Default of ReadUInt64 and ReadUInt32; reading it back counts as missing.
constexpr uint32_t kReadUIntFailed = 999999;
// Default of ReadDouble.
constexpr double kReadDoubleDefault = -99999.9;

class IXMLParse {
 public:
  virtual ~IXMLParse() = default;

  // A new instance holding a copy of the tree, the file path and the
  // loaded-from-a-file flag. E_FAIL when none could be made.
  virtual HResult Clone(std::shared_ptr<IXMLParse>& copy) const = 0;

  // Reads. The out value always receives what was read, or the default.
  // Unsigned 64-bit; false when the value is kReadUIntFailed (missing).
  virtual bool ReadUInt64(const std::string& key, uint64_t& value) = 0;
  // Unsigned 32-bit; false when the value is kReadUIntFailed (missing).
  virtual bool ReadUInt32(const std::string& key, uint32_t& value) = 0;
  // Floating point with the default kReadDoubleDefault; always true.
  virtual bool ReadDouble(const std::string& key, double& value) = 0;
  // Decimal signed 32-bit; false when the value is kReadIntFailed (missing
  // attribute, not a number, or that number stored).
  virtual bool ReadInt(const std::string& key, int32_t& value) = 0;
  // Attribute text; false when it equals kReadStringFailed, and then `value`
  // is left as it was.
  virtual bool ReadString(const std::string& key, std::string& value) = 0;

  // Writes into an element that exists already: the attribute is added or
  // replaced; a missing element is a failure (logged).
  virtual bool WriteUInt64(const std::string& key, uint64_t value) = 0;
  virtual bool WriteInt(const std::string& key, int32_t value) = 0;
  virtual bool WriteUInt32(const std::string& key, uint32_t value) = 0;
  virtual bool WriteDouble(const std::string& key, double value) = 0;
  virtual bool WriteString(const std::string& key, const std::string& value) = 0;

  // The same writes, first creating every missing element on the path.
  virtual bool PutUInt64(const std::string& key, uint64_t value) = 0;
  virtual bool PutInt(const std::string& key, int32_t value) = 0;
  virtual bool PutUInt32(const std::string& key, uint32_t value) = 0;
  virtual bool PutDouble(const std::string& key, double value) = 0;
  virtual bool PutString(const std::string& key, const std::string& value) = 0;
  // Element text rather than an attribute: `path` is a plain dotted element
  // path ("download.note"); missing elements are created.
  virtual bool PutTextUInt64(const std::string& path, uint64_t value) = 0;
  virtual bool PutTextInt(const std::string& path, int32_t value) = 0;
  virtual bool PutTextString(const std::string& path, const std::string& value) = 0;

  // Removes the attribute that `key` addresses (through RemoveElement).
  virtual bool RemoveAttribute(const std::string& key) = 0;
  // Removes every child named by the last component of the plain dotted
  // `path` from the element the components before it address. False when
  // nothing was removed.
  virtual bool RemoveElement(const std::string& path) = 0;

  // Parses `text` up to its first NUL (`length` is not used), trimming
  // whitespace in element text, and replaces the tree; the document then
  // counts as loaded from text. A parse error gives false and keeps the tree.
  virtual bool LoadXmlText(const char* text, size_t length) = 0;
  // Reads the file whole (binary) and parses it as LoadXmlText does; on
  // success remembers the path and that the document came from a file.
  virtual bool LoadXmlFile(const std::wstring& path) = 0;
  // The path given to the last successful LoadXmlFile; empty otherwise.
  virtual std::wstring GetFilePath() const = 0;
  // SaveAs(GetFilePath()); E_FAIL when the document did not come from a file.
  virtual HResult Save() = 0;
  // Writes the tree as XML (encoding "utf-8", one tab per indentation
  // level, as FormatXmlTree makes it) to `path`; E_FAIL when the file cannot be written.
  virtual HResult SaveAs(const std::wstring& path) = 0;
  // The tree itself.
  virtual boost::property_tree::ptree& Root() = 0;
};

// Makes an XMLParse with an empty tree. E_FAIL (and `parser` reset) when no
// instance could be made.
HResult CreateXMLParse(std::shared_ptr<IXMLParse>& parser);
