#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace sys {

// Named text settings read from "key = value" lines: the first '=' splits,
// only the tabs and spaces next to it go (a key keeps its leading blanks, a
// value its trailing ones), lines whose first non-blank
// character is '#' are comments, malformed lines are skipped, a later key
// replaces an earlier one. Lines end with LF or CR LF (exactly one CR before
// the LF belongs to the line end).
class Properties {
public:
    static constexpr char PROPERTIES_COMMENT_CHAR = '#';

    Properties() = default;
    Properties(const Properties& other) = default;
    Properties& operator=(const Properties& other) = default;
    virtual ~Properties() = default;

    void init();
    void init(std::istream& is);
    // The entries are replaced only once the file is open.
    void init(const std::string& fileName);

    std::string getProperty(const std::string& key) const;
    std::string getProperty(const std::string& key, const std::string& defaultValue) const;
    // Stored exactly as given.
    void setProperty(const std::string& key, const std::string& value);
    bool removeProperty(std::string key);
    bool exists(const std::string& key) const;
    unsigned size() const { return static_cast<unsigned>(_properties.size()); }
    // key=value lines in key order; an entry holding a line feed, which the
    // lines cannot carry, is refused before anything is written.
    void print(std::ostream& os) const;
    // The entries whose key begins with prefix, under the key without it.
    Properties getPropertySubset(const std::string& prefix) const;

private:
    std::map<std::string, std::string> _properties;
};

}  // namespace sys
