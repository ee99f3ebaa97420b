#pragma once

// Points the language texts at a root: the build's data root with the shipped
// files, or a test root holding a translation of the test's own.

#include <string>

#include "support/lang/TxtData.h"
#include "testing/TestSupport.h"

namespace bodyforgetest {

inline void useTexts(const std::string& root, const std::string& language)
{
    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    texts.setLanguage(language);
    texts.loadDomainFromText("BodyForge");
}

inline void useShippedTexts(const std::string& language = "EN")
{
    useTexts(BODYFORGE_DATA_ROOT, language);
}

}  // namespace bodyforgetest
