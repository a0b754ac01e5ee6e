// XMLParse: the IXMLParse implementation over a property tree, read and
// written by xml_tree_text and its values by xml_value_text.
#include "download/xml_parse.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "download/xml_value_text.h"
#include "system/file_io.h"
#include "system/install_log.h"

namespace {

using boost::property_tree::ptree;

// The child key under which the tree holds an element's attributes; it matches the key that
// xml_tree_text builds and writes.
constexpr char kAttributes[] = "<xmlattr>";

// Splits an attribute key at its last dot into the element path and the
// attribute name; false when either part would be empty.
bool SplitKey(const std::string& key, std::string& element, std::string& attribute) {
  // rfind takes the last dot, so only the final component becomes the attribute: "a.b.name" gives
  // element "a.b" and attribute "name", while "name", ".name" and "a." fail.
  const size_t dot = key.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) return false;
  element = key.substr(0, dot);
  attribute = key.substr(dot + 1);
  return true;
}

// "a.b.name" -> "a.b.<xmlattr>.name", the attribute's path in the tree.
bool AttributePath(const std::string& key, std::string& path) {
  std::string element;
  std::string attribute;
  if (!SplitKey(key, element, attribute)) return false;
  path = element + "." + kAttributes + "." + attribute;
  return true;
}

}  // namespace

// Holds one tree plus the file it was loaded from. Each public method catches its own exceptions,
// so callers only see bool or HResult. The copy constructor serves Clone; assignment is deleted.
class XMLParse : public IXMLParse {
 public:
  XMLParse() = default;
  XMLParse(const XMLParse&) = default;
  XMLParse& operator=(const XMLParse&) = delete;

  HResult Clone(std::shared_ptr<IXMLParse>& copy) const override {
    try {
      // The defaulted copy constructor copies tree_, path_ and loadedFromFile_; if that throws,
      // `copy` is emptied rather than left holding an older instance.
      copy = std::make_shared<XMLParse>(*this);
      return kS_OK;
    } catch (...) {
      copy.reset();
      return kE_FAIL;
    }
  }

  // Both unsigned reads go through ReadUnsigned, so they refuse any '-' and report failure with
  // kReadUIntFailed in the same way.
  bool ReadUInt64(const std::string& key, uint64_t& value) override {
    return ReadUnsigned(key, value);
  }

  bool ReadUInt32(const std::string& key, uint32_t& value) override {
    return ReadUnsigned(key, value);
  }

  bool ReadDouble(const std::string& key, double& value) override {
    // Returns true on every path: a bad key, a missing attribute, text that is not a number or an
    // exception all leave kReadDoubleDefault in `value`. Only a comparison with that default tells
    // a failure apart.
    value = kReadDoubleDefault;
    try {
      std::string path;
      if (!AttributePath(key, path)) return true;
      const auto text = tree_.get_optional<std::string>(path);
      if (!text || !ReadXmlNumber(*text, value)) value = kReadDoubleDefault;
    } catch (...) {
      value = kReadDoubleDefault;
    }
    return true;
  }

  bool ReadInt(const std::string& key, int32_t& value) override {
    value = kReadIntFailed;
    try {
      std::string path;
      if (!AttributePath(key, path)) return false;
      const auto text = tree_.get_optional<std::string>(path);
      if (!text || !ReadXmlNumber(*text, value)) value = kReadIntFailed;
    } catch (...) {
      value = kReadIntFailed;
    }
    // Success is judged by the value and not by the path taken, so an attribute that really holds
    // kReadIntFailed reads as a failure, just as a missing one does.
    return value != kReadIntFailed;
  }

  bool ReadString(const std::string& key, std::string& value) override {
    try {
      std::string path;
      if (!AttributePath(key, path)) return false;
      // get with this default returns kReadStringFailed both for a missing attribute and for one
      // whose text equals it, so either case returns false.
      std::string read = tree_.get<std::string>(path, std::string(kReadStringFailed));
      if (read == kReadStringFailed) return false;
      // The read text is moved into `value` only after success, so a failed read leaves the
      // caller's string untouched.
      value.swap(read);
      return true;
    } catch (...) {
      return false;
    }
  }

  bool WriteUInt64(const std::string& key, uint64_t value) override {
    // The Write family passes createPath false, so the element before the last dot must already
    // exist; only the attribute is added or replaced.
    return WriteAttribute(key, Text(value), false, "XMLParse: error WriteXML uint64_t to %s\n");
  }
  bool WriteInt(const std::string& key, int32_t value) override {
    return WriteAttribute(key, Text(value), false, "XMLParse: error WriteXML int to %s\n");
  }
  bool WriteUInt32(const std::string& key, uint32_t value) override {
    return WriteAttribute(key, Text(value), false, "XMLParse: error WriteXML unsigned int to %s\n");
  }
  bool WriteDouble(const std::string& key, double value) override {
    return WriteAttribute(key, Text(value), false, "XMLParse: error WriteXML double to %s\n");
  }
  bool WriteString(const std::string& key, const std::string& value) override {
    return WriteAttribute(key, Text(value), false, "XMLParse: error WriteXML string to %s\n");
  }

  bool PutUInt64(const std::string& key, uint64_t value) override {
    // The Put family passes true, so tree_.put creates missing elements: PutInt("a.b.n", 5) on an
    // empty tree makes a, then b, then sets attribute n to "5".
    return WriteAttribute(key, Text(value), true, "XMLParse: error WriteXML uint64_t to %s\n");
  }
  bool PutInt(const std::string& key, int32_t value) override {
    return WriteAttribute(key, Text(value), true, "XMLParse: error WriteXML int to %s\n");
  }
  bool PutUInt32(const std::string& key, uint32_t value) override {
    return WriteAttribute(key, Text(value), true, "XMLParse: error WriteXML unsigned int to %s\n");
  }
  bool PutDouble(const std::string& key, double value) override {
    return WriteAttribute(key, Text(value), true, "XMLParse: error WriteXML double to %s\n");
  }
  bool PutString(const std::string& key, const std::string& value) override {
    return WriteAttribute(key, Text(value), true, "XMLParse: error WriteXML string to %s\n");
  }

  bool PutTextUInt64(const std::string& path, uint64_t value) override {
    // Element text goes through WriteText, which sets the data of the element `path` names and
    // creates missing elements; no attribute key is split.
    return WriteText(path, Text(value), "XMLParse: error WriteXML uint64_t to %s\n");
  }
  bool PutTextInt(const std::string& path, int32_t value) override {
    return WriteText(path, Text(value), "XMLParse: error WriteXML int to %s\n");
  }
  bool PutTextString(const std::string& path, const std::string& value) override {
    return WriteText(path, Text(value), "XMLParse: error WriteXML string to %s\n");
  }

  bool RemoveAttribute(const std::string& key) override {
    std::string path;
    // The converted path "a.b.<xmlattr>.name" goes to RemoveElement, which erases "name" from the
    // "<xmlattr>" child; the "<xmlattr>" child itself stays even when it becomes empty.
    return AttributePath(key, path) && RemoveElement(path);
  }

  bool RemoveElement(const std::string& path) override {
    try {
      const size_t dot = path.rfind('.');
      // A path without a dot names a top-level child. erase returns how many children carried that
      // key, so duplicates are all removed and zero means false.
      if (dot == std::string::npos) return tree_.erase(path) > 0;
      // get_child_optional yields nothing for a missing parent instead of throwing, and that turns
      // into false.
      const auto parent = tree_.get_child_optional(path.substr(0, dot));
      return parent && parent->erase(path.substr(dot + 1)) > 0;
    } catch (...) {
      return false;
    }
  }

  bool LoadXmlText(const char* text, size_t /*length*/) override {
    // `length` is ignored; Parse reads up to the first NUL. Success clears the path and the flag,
    // so a later Save fails until SaveAs is given a path.
    if (!Parse(text)) return false;
    path_.clear();
    loadedFromFile_ = false;
    return true;
  }

  bool LoadXmlFile(const std::wstring& path) override {
    try {
      std::string bytes;
      if (!ReadWholeFile(path, bytes)) return false;
      // The text ends at its first NUL, as text handed to LoadXmlText does.
      bytes.push_back('\0');
      if (!Parse(bytes.c_str())) return false;
      // The path and the flag change only after the parse succeeded, so a failed load keeps the
      // previous document together with its save target.
      path_ = path;
      loadedFromFile_ = true;
      return true;
    } catch (...) {
      return false;
    }
  }

  std::wstring GetFilePath() const override { return path_; }

  HResult Save() override {
    // A document loaded from text or created empty has no file to write back to.
    if (!loadedFromFile_) return kE_FAIL;
    return SaveAs(path_);
  }

  HResult SaveAs(const std::wstring& path) override {
    try {
      std::string text;
      // An empty path or a formatting failure returns E_FAIL before any file is written.
      if (path.empty() || !FormatXmlTree(tree_, text)) return kE_FAIL;
      return WriteWholeFile(path, text) ? kS_OK : kE_FAIL;
    } catch (...) {
      return kE_FAIL;
    }
  }

  // Changes made through this reference skip the key conversion and the exception handling of the
  // typed methods.
  boost::property_tree::ptree& Root() override { return tree_; }

 private:
  // Parses the NUL-terminated text and replaces the tree. A text without an
  // element is not a document and fails like any other parse error; the tree
  // stays as it was.
  bool Parse(const char* text) {
    // Parsing into a local tree and swapping only on success keeps tree_ unchanged on every
    // failure.
    ptree parsed;
    if (!ParseXmlTree(text, parsed)) return false;
    // Comments come back as "<xmlcomment>" children; elements never start with '<'.
    bool hasElement = false;
    for (const auto& child : parsed) {
      // Example: text holding only a comment gives a single "<xmlcomment>" child, so hasElement
      // stays false and the load fails.
      if (!child.first.empty() && child.first[0] != '<') hasElement = true;
    }
    if (!hasElement || HoldsNul(parsed)) return false;
    tree_.swap(parsed);
    return true;
  }

  // A character reference to code 0 ("&#0;", "&#x;") decodes to a NUL, which
  // XML does not allow: such a value would be cut short when written out and
  // read again, so the document is refused like any other parse error.
  static bool HoldsNul(const ptree& tree) {
    // The data of each node and the keys of its children are searched recursively, so a NUL in an
    // attribute value (stored as data under "<xmlattr>") is found too.
    if (tree.data().find('\0') != std::string::npos) return true;
    for (const auto& child : tree) {
      if (child.first.find('\0') != std::string::npos || HoldsNul(child.second)) return true;
    }
    return false;
  }

  template <typename T>
  bool ReadUnsigned(const std::string& key, T& value) {
    // The sentinel is stored first so every early return leaves it in place. A missing attribute
    // returns false without a log entry; a negative or malformed number, or an exception, is
    // logged.
    value = kReadUIntFailed;
    try {
      std::string path;
      if (!AttributePath(key, path)) return false;
      const auto text = tree_.get_optional<std::string>(path);
      if (!text) return false;
      // The number conversion would wrap a negative number around.
      if (text->find('-') != std::string::npos) throw std::invalid_argument("negative");
      // ReadXmlNumber also fails for values that do not fit T, for example "4294967296" when T is
      // uint32_t.
      if (!ReadXmlNumber(*text, value)) throw std::invalid_argument("number");
    } catch (...) {
      WriteLog("XMLParse: error read unsigned int from %s\n", key.c_str());
      value = kReadUIntFailed;
    }
    // As in ReadInt, a stored value equal to kReadUIntFailed reads as missing.
    return value != kReadUIntFailed;
  }

  // The text a value is stored as.
  static std::string Text(const std::string& value) { return value; }
  // Numbers are written with XmlNumberText so they read back through ReadXmlNumber; strings pass
  // unchanged through the overload above.
  template <typename T>
  static std::string Text(T value) {
    return XmlNumberText(value);
  }

  // Sets the attribute `key` addresses. With `createPath` missing elements are
  // made; without it the element must exist.
  bool WriteAttribute(const std::string& key, const std::string& value, bool createPath,
                      const char* failText) {
    try {
      std::string element;
      std::string attribute;
      // A key that cannot be split throws into the catch, so it is logged like any other write
      // failure.
      if (!SplitKey(key, element, attribute)) throw std::invalid_argument("key");
      if (createPath) {
        tree_.put(element + "." + kAttributes + "." + attribute, value);
      } else {
        // get_child throws when the element is missing; that is how the Write family avoids
        // creating it.
        tree_.get_child(element).put(std::string(kAttributes) + "." + attribute, value);
      }
      return true;
    } catch (...) {
      WriteLog(failText, key.c_str());
      return false;
    }
  }

  bool WriteText(const std::string& path, const std::string& value, const char* failText) {
    try {
      // An empty path is refused explicitly, so it gets the same log entry as any other failed
      // write.
      if (path.empty()) throw std::invalid_argument("path");
      tree_.put(path, value);
      return true;
    } catch (...) {
      WriteLog(failText, path.c_str());
      return false;
    }
  }

  // The whole document; only a successful Parse replaces it.
  ptree tree_;
  // Set only by a successful LoadXmlFile and cleared by LoadXmlText; Save writes to this path.
  std::wstring path_;
  // True only after LoadXmlFile succeeded; Save refuses to run while it is false.
  bool loadedFromFile_ = false;
};

HResult CreateXMLParse(std::shared_ptr<IXMLParse>& parser) {
  try {
    // A failed allocation is reported as E_FAIL with `parser` emptied, never as an exception.
    parser = std::make_shared<XMLParse>();
    return kS_OK;
  } catch (...) {
    parser.reset();
    return kE_FAIL;
  }
}
