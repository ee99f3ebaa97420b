#pragma once

// A workflow's receiver whose window shows that the server is lost and then
// offers only its way out (which ends the workflow in the program, through
// OSPCtrl::leaveActionWithoutServer).
class ServerLossListener {
public:
    virtual void onServerLost() = 0;

protected:
    ~ServerLossListener() = default;
};
