#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace CMMDriverLib {

// One command a driver adds to the host's menus: its text, tool-tip text
// and enabled and checked states (enabled, not checked at first). The host
// calls Execute when the operator chooses it; a driver's command class
// overrides it.
class CUIExtensionCommandImpl {
public:
    virtual ~CUIExtensionCommandImpl() = default;

    virtual win::HRESULT Execute() { return static_cast<win::HRESULT>(0x80004001); }  // E_NOTIMPL

    const std::string& GetText() const { return _text; }
    void SetText(const std::string& text) { _text = text; }
    const std::string& GetToolTipText() const { return _toolTip; }
    void SetToolTipText(const std::string& text) { _toolTip = text; }
    bool GetEnabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }
    bool GetChecked() const { return _checked; }
    void SetChecked(bool checked) { _checked = checked; }

private:
    std::string _text, _toolTip;
    bool _enabled = true;
    bool _checked = false;
};

// The commands a driver adds to the host's menus: (id, text) entries, and
// command objects held in the order they were added.
struct CUIExtensionCommand {
    win::UINT id = 0;
    std::string text;
};

class CUIExtensionCommands {
public:
    virtual ~CUIExtensionCommands() = default;

    void Add(win::UINT id, const std::string& text) { _commands.push_back({id, text}); }
    void RemoveAll()
    {
        _commands.clear();
        _objects.clear();
    }
    size_t Count() const { return _commands.size(); }
    const std::vector<CUIExtensionCommand>& Commands() const { return _commands; }

    // Keeps `command` (owned) after the others; the kept command.
    CUIExtensionCommandImpl& AddCommand(std::unique_ptr<CUIExtensionCommandImpl> command)
    {
        _objects.push_back(std::move(command));
        return *_objects.back();
    }
    size_t CommandCount() const { return _objects.size(); }
    // The command at `index` in adding order, or null.
    CUIExtensionCommandImpl* Command(size_t index) const
    {
        return index < _objects.size() ? _objects[index].get() : nullptr;
    }

private:
    std::vector<CUIExtensionCommand> _commands;
    std::vector<std::unique_ptr<CUIExtensionCommandImpl>> _objects;
};

}  // namespace CMMDriverLib
