#pragma once

#include <cstddef>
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
// description (the exception information's, else the error information
// that the member left on the thread). A script object with a `value`
// property (not an automation object) goes to a member by reference
// (VT_BYREF | VT_VARIANT): what the member leaves there is its new `value`.
// A one-dimensional array of variants comes to the script as an array.
//
// The script also sees `MsgBox(text, style)`, which calls ShowMessageBox and
// answers the button.
//
// Errors of the script (it does not parse, it throws) reach OnScriptError,
// which writes them to the debugger output as "Script error: <message>\n".
//
// A line whose first non-blank character is "<" is a meta line: it is kept
// in the text for the iterators and blanked before the script is parsed, so
// line numbers stay those of the file.
//
// Calls into the script (InvokeScriptMethod, the command dispatch, events):
// a by-reference argument reaches the function as an object whose `value`
// property holds the value; what the function leaves there is written back
// after the call. An error thrown is DISP_E_EXCEPTION with the script's
// message in the exception information.
//
// Objects connected with ConnectObject call the script's function
// "<prefix>_<event>" for each of their events (a missing function is
// skipped); srcElement is the object whose event is being handled.

// Where an error of the script was found.
struct ScriptError {
    std::string message;
    long line = 0;  // 1 for the first; 0 when unknown
};

// Where a line or token iteration stands.
struct TextCursor {
    std::size_t next = 0;
};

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

    // Calls the script's global function `name` with `count` arguments
    // (the last script argument first, as DISPPARAMS) and its value into
    // `result` (may be null). DISP_E_UNKNOWNNAME for no such function,
    // DISP_E_EXCEPTION when it throws (the error goes to OnScriptError),
    // E_UNEXPECTED when no script runs.
    HRESULT InvokeScriptMethod(const std::string& name, VARIANT* args, UINT count, VARIANT* result);
    // The object of `progId` (CLSIDFromProgID, CoCreateInstance in-process)
    // as IDispatch; with a non-empty `prefix` its events are connected too.
    HRESULT CreateObject(const std::string& progId, const std::string& prefix, IDispatch** object);
    // Connects the events of `object` (its default source: the class's, or
    // its first connection point's) to the functions "<prefix>_<event>".
    // E_UNEXPECTED when no script runs, E_POINTER for null, the failing
    // step's code otherwise. Connections end with the engine.
    HRESULT ConnectObject(IDispatch* object, const std::string& prefix);
    // Ends every connection of `object`; S_FALSE when it had none.
    HRESULT DisconnectObject(IDispatch* object);
    // The object whose event is being handled (counted), null outside.
    HRESULT get_srcElement(IDispatch** element);
    // A syntax or run-time error of the script; here: "Script error:
    // <message>[ (line N)]\n" to the debugger output, S_OK.
    virtual HRESULT OnScriptError(const ScriptError& error);

    // The whole file as text; false, with the text empty, when it does not
    // read.
    static bool LoadScriptFromFile(const std::string& path, std::string& text);
    // Lines of `text` without their end ("\n" or "\r\n"); false after the
    // last.
    static bool GetFirstLine(const std::string& text, TextCursor& at, std::string& line);
    static bool GetNextLine(const std::string& text, TextCursor& at, std::string& line);
    // The first non-blank character is "<".
    static bool IsMetaLine(const std::string& line);
    // Tokens of a line: runs of letters, digits, "_" and "."; a quoted text
    // (without its quotes); any other non-blank character alone. False after
    // the last.
    static bool GetFirstToken(const std::string& line, TextCursor& at, std::string& token);
    static bool GetNextToken(const std::string& line, TextCursor& at, std::string& token);

    ScriptState scriptState() const { return _state; }

protected:
    // From AddNamedItems only: shows `item` (a reference is kept while the
    // engine lives) as the global `name`; with `globalMembers` its members
    // are globals too. E_UNEXPECTED outside, E_POINTER for null.
    HRESULT AddNamedItem(const std::string& name, IDispatch* item, bool globalMembers = false);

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
