#pragma once

#include <iosfwd>
#include <string>

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

// Base of every settings group. A group holds plain values: defaults,
// comparison, copying by category, a one-line text form and an archive form.
//
// Field categories, in the order of the three flags of setFrom and diffFrom:
// common (common part of the settings files), hardware (belongs to one camera
// head), compensation (depends on the temperature compensation mode).
class Settings {
public:
    Settings() = default;
    Settings(const Settings& other) = default;
    virtual ~Settings();

    virtual std::string toString() const;
    virtual void fromString(const std::string& str);
    // Copies the fields of each category whose flag is set; the base copies the
    // whole object on the first flag.
    virtual void setFrom(const Settings* other, bool common, bool hardware, bool compensation);
    // Tells per category whether a field differs; the base reports everything
    // as common.
    virtual void diffFrom(const Settings* other, bool& common, bool& hardware,
                          bool& compensation) const;

    // Both act on the fields of the most-derived class.
    Settings& operator=(const Settings& other);
    bool operator!=(const Settings& other) const;

protected:
    virtual void copy(const Settings& other);
    virtual bool differs(const Settings& other) const;

    // `other` seen as a T; throws Error when it is of another class.
    template <class T>
    static const T& sameClass(const Settings* other, const char* className)
    {
        const T* p = dynamic_cast<const T*>(other);
        if (!p) throwOtherClass(className);
        return *p;
    }
    // `other` as a T, or null when it is of another class.
    template <class T>
    static const T* ofClass(const Settings* other)
    {
        return dynamic_cast<const T*>(other);
    }
    [[noreturn]] static void throwOtherClass(const char* className);
    // Throws Error "Input string for <className> not recognized <str>".
    [[noreturn]] static void throwNotRecognized(const char* className, const std::string& str);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// Kind of archive of save and load.
enum ArchiveType { TEXT_ARCHIVE = 0, BINARY_ARCHIVE = 1, XML_ARCHIVE = 2 };

// Writes `settings` (or a null pointer) as the polymorphic item "pSettings" of
// a new archive of the given kind; another kind writes nothing.
void save(std::ostream& os, ArchiveType type, const Settings* settings);
// Reads the item "pSettings": `settings` is set to a new object of the class
// recorded in the archive (owned by the caller), or stays null on failure, for
// a null item, or for another kind.
void load(std::istream& is, ArchiveType type, Settings*& settings);
