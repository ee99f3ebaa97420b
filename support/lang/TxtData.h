#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The process-wide tables of user-visible texts: a text is found by its id in
// a text domain, in the current language. A domain's texts live in
// {root}/lang/{L}/{D}_{L}.dat (an XML wide archive, read on first use) or
// {root}/lang/{L}/{D}_{L}.txt (lines "id;text", read and written on request).
// Texts are held wide and handed out in the language's code page (1251 for
// "RU", 1252 otherwise). Every operation holds one recursive lock.
class TxtData {
public:
    // The instance, made on the first call; throws std::logic_error once it is gone.
    static TxtData& getInstance();

    TxtData(const TxtData&) = delete;
    TxtData& operator=(const TxtData&) = delete;

    // Root, language and current domain are each set once; later calls do
    // nothing until clear().
    void setRoot(std::string root);
    void setLanguage(std::string language);
    void setDomain(std::string domain);

    // Names of the directories in {root}/lang, ascending.
    void getLang(std::vector<std::string>& languages);

    std::string gettext(unsigned id);
    std::string getDomainText(std::string domain, unsigned id);
    // Stores the text under the smallest free id of the domain (in memory only).
    unsigned addMessage(std::string domain, std::string text);

    void loadDomain(std::string domain);
    bool saveDomain(std::string domain);
    void loadDomainFromText(std::string domain);
    bool saveDomainToText(std::string domain);

    // Drops every table and unsets root, language and domain.
    void clear();
    std::string getUndefinedText();

    static const std::string _sUndefined;
    static const char* const s_badString;
    static const char* const s_domainDoesNotExist;
    static const char* const s_domainNotDefined;
    static const char* const s_languageNotDefined;
    static const char* const s_noLanguageDir;
    static const char* const s_rootNotDefined;

protected:
    TxtData();
    ~TxtData();

    int GetCodePage(std::string language);
    std::string buildDomainFilePath(std::string domain);
    std::string buildDomainTextFilePath(std::string domain);

    static const std::string _sLangSubDir;
    static const std::string _sLangFileExtension;
    static const std::string _sLangTextFileExtension;

private:
    using DomainTable = std::map<std::uint32_t, std::wstring>;

    std::string lookup(const std::string& domain, unsigned id);
    std::string buildPath(const std::string& domain, const std::string& extension);
    std::string archiveName(const std::string& domain) const;
    std::string toNarrow(const std::wstring& text);
    std::wstring toWide(const std::string& text);

    std::map<std::string, DomainTable> _domains;
    std::string _sRoot;
    std::string _sLanguage;
    std::string _sDomain;
    std::recursive_mutex _mutex;
};
