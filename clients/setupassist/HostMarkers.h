#pragma once

// Texts that the product names of the supported host packages contain, and
// the words that mark products of theirs that take no plug-in.
namespace setupassist {

// Loads the COM plug-in from its "plugins" folder.
constexpr const char* kHostMarkerA = "Inspect Suite A";
// Load the plug-in from their own folder and from "DLL/Trovix".
constexpr const char* kHostMarkerB = "Inspect Suite B";
constexpr const char* kHostMarkerC = "Inspect Suite C";

constexpr const char* kExcludedWords[] = {"License Server", "Plug-ins", "Translator"};

}  // namespace setupassist
