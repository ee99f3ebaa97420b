#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace CMMDriverLib {

// The commands a driver adds to the host's menus.
struct CUIExtensionCommand {
    win::UINT id = 0;
    std::string text;
};

class CUIExtensionCommands {
public:
    void Add(win::UINT id, const std::string& text) { _commands.push_back({id, text}); }
    void RemoveAll() { _commands.clear(); }
    size_t Count() const { return _commands.size(); }
    const std::vector<CUIExtensionCommand>& Commands() const { return _commands; }

private:
    std::vector<CUIExtensionCommand> _commands;
};

}  // namespace CMMDriverLib
