#pragma once

#include "comm/doortalk/OAToUCB.h"

// The receiver of the application-control service: the server's answers to
// action requests, the actions it runs, its mode, view flags, advice, user
// level, reference frame and relayed texts, turned into the controller's
// state or a message to the operator.
class OspOAToUCB : public oisa::OAToUCB {
public:
    ~OspOAToUCB() override;
    void onIdentify(bool accepted, IdentificationError error) override;
    void onActionAccept(OAData::Actions action, OAData::Accept answer) override;
    void onReferenceFrame(const std::string& name, bool flag) override;
    void onInfoAction(OAData::Actions action, int step) override;
    void onModeSet(OAData::OmbrelMode mode) override;
    void onSuperUserInfo(bool console, bool images, bool logged) override;
    void onAdvice(OAData::OAMessages advice, const std::string& text, bool flag) override;
    void onUserLevel(int level) override;
    void onRelay(std::string text) override;

    // The text id shown for a refused action (0: no message).
    static unsigned refusalText(int action, int answer);
};
