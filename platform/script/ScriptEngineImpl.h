#pragma once

#include <memory>
#include <string>

#include "platform/com/OAIdl.h"
#include "platform/win/WinTypes.h"

namespace script {

// The states a script site is told about.
enum ScriptState {
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
};

// A script site: loads an ECMAScript file (UTF-8), creates an engine (one
// Duktape heap, used only on the thread that runs the script), adds the named
// items, runs the global code and keeps the script's functions until it is
// stopped. Derived classes supply the file name and the named items.
//
// Named items are automation objects shown to the script by name. Their
// members come from their type information (the interface and its bases
// down to IDispatch): methods become functions, property accessors become
// script properties (a getter with parameters is called as a function).
// Values map both ways: numbers (VT_I2, VT_I4, VT_INT, VT_R4, VT_R8; the
// script's integral numbers go out as VT_I4, others as VT_R8), booleans,
// strings (UTF-16 BSTR), automation objects (VT_DISPATCH; null for none) and
// undefined for VT_EMPTY or a left-out argument. A failing call throws a
// script Error whose message holds the code ("0x80004005") and the error's
// description.
//
// The script also sees `MsgBox(text, style)`, which calls ShowMessageBox and
// answers the button.
//
// Errors of the script (it does not parse, it throws) go to the debugger
// output as "Script error: <message>\n".
class ScriptEngineImpl {
public:
    ScriptEngineImpl();
    virtual ~ScriptEngineImpl();
    ScriptEngineImpl(const ScriptEngineImpl&) = delete;
    ScriptEngineImpl& operator=(const ScriptEngineImpl&) = delete;

    // Stops the script: the engine goes (disconnected, then closed). Called
    // while the script runs a call into the host, the engine goes when that
    // call has returned; meanwhile the script's calls to named items throw.
    virtual void StopScript();
    // Loads the text (GetStringText), creates the engine, adds the named
    // items and runs the global code. False when there is no text, it does
    // not parse or it throws; the engine is then closed again. A running
    // script is stopped first.
    virtual bool RunScript();
    virtual bool ScriptIsRunning();
    virtual void OnEngineCreated();
    virtual void OnBeforeEngineDeleted();
    // The script text: the file that GetScriptFileName names. False when the
    // name is empty or the file does not read.
    virtual bool GetStringText(std::string& text);
    // No file name here (false).
    virtual bool GetScriptFileNameText(std::string& text);
    // Nothing here; derived classes call AddNamedItem.
    virtual void AddNamedItems();
    // The text GetScriptFileNameText fills (empty when it answers false).
    virtual std::string GetScriptFileName();
    virtual std::string GetEngineTag();
    // Here: no box, the result is IDOK (1).
    virtual bool ShowMessageBox(const std::string& text, UINT style, int& result);

    // The site window and state.
    // No window here (null), S_OK.
    virtual HRESULT GetWindow(win::HWND* window);
    virtual HRESULT EnableModeless(BOOL enable);
    // Nothing here (the state is kept before the call); S_OK.
    virtual HRESULT OnStateChange(ScriptState state);

    // An automation dispatch over the running script's global functions
    // (counted, for the caller). GetIDsOfNames answers DISP_E_UNKNOWNNAME
    // for a name that is no function; Invoke calls the function with the
    // arguments in source order and answers its value, DISP_E_EXCEPTION
    // (the error text in the exception information) when it throws, and
    // E_UNEXPECTED once the script was stopped. E_UNEXPECTED when no script
    // runs.
    HRESULT GetCommandDispatch(IDispatch** dispatch);

    ScriptState scriptState() const { return _state; }

protected:
    // From AddNamedItems only: shows `item` (a reference is kept while the
    // engine lives) as the global `name`. E_UNEXPECTED outside, E_POINTER
    // for null.
    HRESULT AddNamedItem(const std::string& name, IDispatch* item);

public:
    struct Engine;  // the heap and what shares it

private:
    void closeEngine();
    void changeState(ScriptState state);

    std::shared_ptr<Engine> _engine;
    ScriptState _state = SCRIPTSTATE_UNINITIALIZED;
    bool _addingItems = false;
};

}  // namespace script
